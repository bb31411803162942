#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// Templates with one fault each and the words their message must contain (%1: the data
/// file, %2: the template's folder).
struct BrokenTemplate
{
    const char* name;
    QByteArray json;
    QString message;
};

/// Fills a BrokenTemplate as "add(name) << json << message".
struct Row
{
    BrokenTemplate* entry;
    Row& operator<<(const QByteArray& json)
    {
        entry->json = json;
        return *this;
    }
    Row& operator<<(const QString& message)
    {
        entry->message = message;
        return *this;
    }
};

QList<BrokenTemplate> brokenTemplates();
