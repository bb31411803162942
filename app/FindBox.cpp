/*
 * Builds the find dialog and passes on what the operator does in it as signals, without searching
 * itself. Button clicks become requests, and a change of text or scope becomes criteriaChanged.
 * The receiver reads text() and scope() when it acts, and answers through setNote.
 */
#include "app/FindBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Scope = CustomerSearch::Scope;

struct ScopeItem
{
    const char16_t* caption;
    Scope scope;
};

// The scope travels as item data, so the order here sets only the display; the first entry is the
// one selected at the start.
constexpr ScopeItem kScopes[] = {
    {u"全部欄位", Scope::AllFields}, {u"客戶代號", Scope::Number}, {u"客戶名稱", Scope::Name},
    {u"客戶簡稱", Scope::ShortName}, {u"聯絡人", Scope::Contact},  {u"電話", Scope::Phone},
    {u"地址", Scope::Address},
};

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Buttons in a QDialog are auto-default by default, and a focused one would then take Enter;
    // turned off, Enter stays with the button made default in the constructor.
    button->setAutoDefault(false);
    return button;
}

} // namespace

FindBox::FindBox(QWidget* window) : QDialog(window, Qt::Tool)
{
    setObjectName(QStringLiteral("FindBox"));
    setWindowTitle(QStringLiteral("尋找客戶"));
    setModal(false);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setMaxLength(60);
    m_scope = new QComboBox(this);
    m_scope->setObjectName(QStringLiteral("findScope"));
    for (const ScopeItem& item : kScopes)
        m_scope->addItem(QString::fromUtf16(item.caption), int(item.scope));
    auto* next = makeButton(QStringLiteral("findNext"), QStringLiteral("下一筆"), this);
    next->setDefault(true); // Enter in the box
    auto* previous = makeButton(QStringLiteral("findPrevious"), QStringLiteral("上一筆"), this);
    auto* tickAll = makeButton(QStringLiteral("tickAll"), QStringLiteral("全部勾選"), this);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("findNote"));
    // Keeps characters such as < in a note from being read as markup.
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);

    auto* textLabel = new QLabel(QStringLiteral("尋找："), this);
    textLabel->setBuddy(m_text);
    auto* scopeLabel = new QLabel(QStringLiteral("範圍："), this);
    scopeLabel->setBuddy(m_scope);
    auto* grid = new QGridLayout;
    grid->addWidget(textLabel, 0, 0);
    grid->addWidget(m_text, 0, 1);
    grid->addWidget(next, 0, 2);
    grid->addWidget(scopeLabel, 1, 0);
    grid->addWidget(m_scope, 1, 1);
    grid->addWidget(previous, 1, 2);
    grid->addWidget(tickAll, 2, 2);
    grid->setColumnMinimumWidth(1, 160);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_note);
    // The dialog follows its layout's size hint, so it adapts when a note wraps and the operator
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(next, &QPushButton::clicked, this, &FindBox::nextAsked);
    connect(previous, &QPushButton::clicked, this, &FindBox::previousAsked);
    connect(tickAll, &QPushButton::clicked, this, &FindBox::tickAllAsked);
    // Connected after the scope list is filled, because adding the first item already changes the
    // current index.
    connect(m_text, &QLineEdit::textChanged, this, &FindBox::criteriaChanged);
    connect(m_scope, &QComboBox::currentIndexChanged, this, &FindBox::criteriaChanged);
}

QString FindBox::text() const
{
    return m_text->text();
}

CustomerSearch::Scope FindBox::scope() const
{
    // Reads back the integer stored with the selected item, not its position in the list.
    return Scope(m_scope->currentData().toInt());
}

void FindBox::setNote(const QString& note)
{
    m_note->setText(note);
}

QString FindBox::note() const
{
    return m_note->text();
}

void FindBox::showForTyping()
{
    // Also serves a box that is already open: raise and activateWindow bring it forward. Selecting
    // the text does not alter it, so criteriaChanged stays silent and a repeated find carries on
    // from the last match.
    show();
    raise();
    activateWindow();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}
