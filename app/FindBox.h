#pragma once

#include "data/CustomerSearch.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

/// The find box "尋找客戶": a small modeless tool window of the main window with the text to
/// find, where to look, "下一筆" (Enter, F3), "上一筆" (Shift+F3), "全部勾選" and a line of
/// notes. Esc closes it. It only asks; whoever made it does the finding and gives the keys F3
/// and Shift+F3 to the main window, whose shortcuts also serve its tool windows.
class FindBox : public QDialog
{
    Q_OBJECT

public:
    explicit FindBox(QWidget* window);

    QString text() const;
    CustomerSearch::Scope scope() const;
    /// Shows a note under the controls; an empty one clears it.
    void setNote(const QString& note);
    QString note() const;
    /// Shows the box, active, with its text selected to be typed over.
    void showForTyping();

signals:
    void nextAsked();
    void previousAsked();
    void tickAllAsked();
    /// The text or where to look changed.
    void criteriaChanged();

private:
    QLineEdit* m_text = nullptr;
    QComboBox* m_scope = nullptr;
    QLabel* m_note = nullptr;
};
