#pragma once

#include <QString>

namespace ds {
class ClientDataSet;
}

/// Saves a client data set whole to an exchange file (see exchange/ExchangeFormat.h), the
/// files the report previewer reads: the data set itself knows no file format.
class DataSetSaver
{
public:
    /// Nothing happens while the data set is closed. Otherwise the file is created first (an
    /// existing one emptied), then a pending edit is finished (a changed row posted, an
    /// unchanged one cancelled), then every column and every row is written with its current
    /// values. A failing post leaves the file empty and the row in edit. A file that cannot be
    /// written throws exchange::Error with the writer's message.
    static void save(ds::ClientDataSet& dataSet, const QString& fileName);
};
