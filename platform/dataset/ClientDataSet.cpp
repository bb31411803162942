/*
 * Keeps a table of rows in memory, filled by open() from a provider through Loader, or started
 * empty by createDataSet() from the fields alone. Stored rows are packed byte strings; an edit
 * works on one separate buffer for the current row, and reads of that row come from the buffer
 * until post() packs it or cancel() drops it. Moving, inserting and appending first go through
 * checkBrowseMode(), which collects pending editor texts and settles the open edit. Signals sent
 * before and after each change of rows let views follow along.
 */
#include "dataset/ClientDataSet.h"

#include "core/Big5Codec.h"
#include "dataset/DataSetProvider.h"
#include "dbx/DatabaseError.h"

#include <QLocale>

#include <cstring>

namespace ds {

using dbx::EDatabaseError;

namespace {

// Cells of these kinds hold bytes in the data set's text encoding, so decode() has to convert them
// by m_encoding.
bool isTextKind(FieldKind kind)
{
    return kind == FieldKind::Text || kind == FieldKind::FixedText || kind == FieldKind::Memo;
}

// Whether a column can feed a field of the given kind.
bool fits(FieldKind field, FieldKind column)
{
    switch (field) {
    case FieldKind::Text:
        return column == FieldKind::Text || column == FieldKind::FixedText;
    case FieldKind::Memo:
        return column == FieldKind::Memo;
    case FieldKind::Float:
        return column == FieldKind::Float;
    case FieldKind::Integer:
        return column == FieldKind::Integer;
    // LargeInt, Blob and the remaining kinds feed no field, so binding a field to such a column
    // fails in bindFields().
    default:
        return false;
    }
}

// Chooses the kind of a field that is created from its column. Kinds without a case become Text,
// and fits() then decides whether the column may feed it: FixedText passes, LargeInt does not.
FieldKind fieldKindFor(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Memo:
        return FieldKind::Memo;
    case FieldKind::Float:
        return FieldKind::Float;
    case FieldKind::Integer:
        return FieldKind::Integer;
    default:
        return FieldKind::Text;
    }
}

// The longest prefix of text that fits size bytes of Big5, never splitting a character.
QString cutToBig5Size(const QString& text, int size)
{
    // With size 5, two ASCII letters and two hanzi cost 1 + 1 + 2 = 4 bytes up to the first hanzi;
    // the second would make 6, so three characters are kept.
    return text.left(kovrin::Big5Codec::fittingLength(text, size));
}

/// Copies a stored cell into an edit buffer's cell, reusing its array when no one else holds it.
void copyInto(CellValue& cell, const std::optional<std::string_view>& stored)
{
    // Null and empty stay distinct: a null leaves the cell without an array, an empty text leaves
    // it with an array of length 0.
    if (!stored) {
        cell.reset();
        return;
    }
    if (!cell)
        cell.emplace();
    cell->resize(qsizetype(stored->size()));
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!stored->empty())
        std::memcpy(cell->data(), stored->data(), stored->size());
}

} // namespace

/// Turns fetched rows into stored rows.
class ClientDataSet::Loader final : public dbx::driver::RowSink
{
public:
    explicit Loader(ClientDataSet& dataSet) : m_dataSet(dataSet) {}

    // Has to come before the first row, because row() picks the stored form of each cell from
    // m_columns.
    void columns(const std::vector<dbx::driver::Column>& columns) override
    {
        m_dataSet.m_columns.clear();
        for (const auto& c : columns)
            m_dataSet.m_columns.push_back(
                ColumnDefinition{QString::fromStdString(c.name), fieldKindOf(c.kind), c.size, c.scale});
    }
    // Lets a fetch begin again without doubling rows. The rows point into the store, so both are
    // emptied together; the columns stay.
    void restart() override
    {
        m_dataSet.m_rows.clear();
        m_dataSet.m_store.clear();
    }
    // Packs one cell per column in column order. Text and blob bytes go in unconverted, numbers as
    // raw double or qint64, other kinds as the driver's text; decode() depends on exactly these
    // forms.
    void row(const dbx::driver::RowView& view) override
    {
        m_builder.clear();
        const auto& columns = m_dataSet.m_columns;
        for (int i = 0; i < int(columns.size()); ++i) {
            if (view.isNull(i)) {
                m_builder.addNull();
                continue;
            }
            switch (columns[std::size_t(i)].kind) {
            case FieldKind::Text:
            case FieldKind::FixedText:
            case FieldKind::Memo:
            case FieldKind::Blob:
                m_builder.add(view.bytes(i));
                break;
            case FieldKind::Float: {
                const double value = view.toDouble(i);
                m_builder.add(asBytes(value));
                break;
            }
            case FieldKind::Integer:
            case FieldKind::LargeInt: {
                const qint64 value = view.toInt64(i);
                m_builder.add(asBytes(value));
                break;
            }
            default:
                m_builder.add(view.toText(i));
                break;
            }
        }
        const char* stored = m_dataSet.m_store.store(m_builder);
        // Both versions of a fetched row start as the same packed bytes. post() later replaces
        // only the current one, so originalCell() still finds the fetched values.
        m_dataSet.m_rows.push_back(Row{stored, stored});
    }

private:
    ClientDataSet& m_dataSet;
    RowStore::Builder m_builder;
};

ClientDataSet::ClientDataSet(const QString& name, QObject* owner) : QObject(owner)
{
    setObjectName(name);
}

ClientDataSet::~ClientDataSet() = default;

// Puts the data set's name before the message and always throws; fieldByName() and provider() rely
// on it not returning.
void ClientDataSet::fail(const QString& message) const
{
    throw EDatabaseError(objectName() + QStringLiteral(": ") + message);
}

// Accepts just the kinds that fits() and setFieldText() handle. Each field has its own heap
// object, so the returned reference stays valid while the list grows or moveField() reorders it.
Field& ClientDataSet::addField(Field::Definition definition)
{
    if (definition.kind != FieldKind::Text && definition.kind != FieldKind::Memo &&
        definition.kind != FieldKind::Float && definition.kind != FieldKind::Integer)
        fail(QStringLiteral("Field '%1' cannot be of kind %2")
                 .arg(definition.name, fieldKindName(definition.kind)));
    m_fields.push_back(std::make_unique<Field>(*this, std::move(definition)));
    return *m_fields.back();
}

// Destroys the fields, so references obtained from addField() or findField() must not be used
// afterwards.
void ClientDataSet::clearFields()
{
    if (isActive())
        fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_fields.clear();
}

// Ignores case and returns the first match, or null when there is none; fieldByName() throws
// instead.
Field* ClientDataSet::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& ClientDataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    fail(QStringLiteral("Field '%1' not found").arg(name));
}

// Compares by address, not by name, so a field of another data set gives -1.
int ClientDataSet::positionOf(const Field& field) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].get() == &field)
            return int(i);
    return -1;
}

// position is the place after the move: with A B C D, moving A to 2 leaves B C D and then gives B
// C A D. Positions out of range go to the nearest end, and a foreign field is ignored. The binding
// to columns does not change.
void ClientDataSet::moveField(Field& field, int position)
{
    const int from = positionOf(field);
    const int to = std::clamp(position, 0, fieldCount() - 1);
    if (from < 0 || from == to)
        return;
    auto moved = std::move(m_fields[std::size_t(from)]);
    m_fields.erase(m_fields.begin() + from);
    m_fields.insert(m_fields.begin() + to, std::move(moved));
}

void ClientDataSet::setProvider(DataSetProvider* provider)
{
    m_provider = provider;
}

// A provider set directly wins over the name. The name is looked up at each call among the direct
// children of this object's parent, so that provider may be created later than the data set.
DataSetProvider& ClientDataSet::provider() const
{
    DataSetProvider* found = m_provider;
    if (!found && !m_providerName.isEmpty() && parent())
        found = parent()->findChild<DataSetProvider*>(m_providerName, Qt::FindDirectChildrenOnly);
    if (!found)
        fail(QStringLiteral("Missing data provider or data packet"));
    return *found;
}

// Does nothing when already open. The state stays Inactive until fetching and binding have both
// succeeded, so a failure leaves a closed data set without rows.
void ClientDataSet::open()
{
    if (isActive())
        return;
    // Looked up before aboutToReset() is sent, so a missing provider throws without leaving views
    // in the middle of a reset.
    DataSetProvider& source = provider();
    emit aboutToReset();
    try {
        Loader loader(*this);
        source.fetch(m_commandText, loader);
        m_encoding = source.textEncoding();
        bindFields();
    } catch (...) {
        m_rows.clear();
        m_store.clear();
        m_columns.clear();
        // Completes the aboutToReset() sent above; without it, views would wait for the end of the
        // reset.
        emit reset();
        throw;
    }
    m_state = State::Browse;
    m_modified = false;
    // State and current row are set before reset() is sent, so listeners that read back at once
    // find an open data set. An empty one has current row -1.
    m_current = m_rows.empty() ? -1 : 0;
    emit reset();
    emit stateChanged(m_state);
}

// Ties each field to the column of its name and checks that the kinds agree. If no fields exist,
// one is created per column; these outlive close(), so the next open() binds to them instead of
// creating new ones.
void ClientDataSet::bindFields()
{
    if (m_fields.empty()) {
        for (const auto& column : m_columns) {
            Field::Definition def;
            def.name = column.name;
            def.kind = fieldKindFor(column.kind);
            def.size = column.size;
            addField(def);
        }
    }
    for (auto& f : m_fields) {
        f->m_column = -1;
        // The search runs to the end, so among columns of equal name the last one feeds the field.
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].name.compare(f->name(), Qt::CaseInsensitive) == 0)
                f->m_column = int(i);
        if (f->m_column < 0)
            fail(QStringLiteral("Field '%1' not found").arg(f->displayName()));
        const auto& column = m_columns[std::size_t(f->m_column)];
        if (!fits(f->kind(), column.kind))
            fail(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                     .arg(f->displayName(), f->kindName(), fieldKindName(column.kind)));
        // A narrower text column narrows the field; a wider one is taken as it is.
        f->m_size = f->m_def.size;
        // A field of size 30 on a column of 20 gets 20, on a column of 50 it keeps 30, and a field
        // without a size takes the column's. m_def stays untouched, so the next open() starts from
        // the declared size again.
        if (f->kind() == FieldKind::Text && column.size > 0 && (f->m_size <= 0 || column.size < f->m_size))
            f->m_size = column.size;
    }
}

// Opens without a provider: each field gets a column of its own at the same position. close() has
// already dropped the rows of an open data set.
void ClientDataSet::createDataSet()
{
    if (isActive())
        close();
    emit aboutToReset();
    m_columns.clear();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        Field& f = *m_fields[i];
        ColumnDefinition column;
        column.name = f.name();
        column.kind = f.kind();
        column.size = f.kind() == FieldKind::Text ? f.m_def.size : 0;
        m_columns.push_back(column);
        f.m_column = int(i);
        f.m_size = f.m_def.size;
    }
    // No provider is there to name an encoding, so texts are held as Big5 and setFieldText()
    // refuses characters outside it.
    m_encoding = dbx::TextEncoding::Big5;
    m_state = State::Browse;
    m_modified = false;
    m_current = -1;
    emit reset();
    emit stateChanged(m_state);
}

// Drops an unposted edit and does not ask the pending editors for their texts. The fields stay but
// lose their column, and text() and isNull() then treat them as having no value.
void ClientDataSet::close()
{
    if (!isActive())
        return;
    emit aboutToReset();
    m_rows.clear();
    m_store.clear();
    m_buffer.clear();
    m_changed.clear();
    m_columns.clear();
    for (auto& f : m_fields)
        f->m_column = -1;
    m_current = -1;
    m_modified = false;
    m_state = State::Inactive;
    emit reset();
    emit stateChanged(m_state);
}

void ClientDataSet::requireActive() const
{
    if (!isActive())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void ClientDataSet::requireEditing() const
{
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
}

void ClientDataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// Moves the index only; callers settle an open edit first, because the edit buffer belongs to
// whichever row is current. The index changes before the signal, so listeners already see the new
// row.
void ClientDataSet::setCurrent(int row)
{
    if (row == m_current)
        return;
    const int previous = m_current;
    m_current = row;
    emit currentRowChanged(row, previous);
}

// Returns a copy of its own, which later changes to the row do not touch; cellBytes() gives the
// same value without copying.
CellValue ClientDataSet::cell(int row, int column) const
{
    if (row == m_current && isEditing())
        return m_buffer.at(std::size_t(column));
    const auto bytes = RowStore::cell(m_rows.at(std::size_t(row)).current, column);
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

// The view points into the edit buffer or the row store, so it must not be kept across an edit, a
// post or a close. No value means null, while an empty view means empty text.
std::optional<std::string_view> ClientDataSet::cellBytes(int row, int column) const
{
    if (row == m_current && isEditing()) {
        const CellValue& edited = m_buffer.at(std::size_t(column));
        if (!edited)
            return std::nullopt;
        return std::string_view(edited->constData(), std::size_t(edited->size()));
    }
    return RowStore::cell(m_rows.at(std::size_t(row)).current, column);
}

// A stored row is walked once for all its cells; only the row being edited is read cell by cell,
// from the buffer. The caller can pass the same vector again to save allocations.
void ClientDataSet::rowBytes(int row, std::vector<std::optional<std::string_view>>& out) const
{
    out.resize(m_columns.size());
    if (row == m_current && isEditing()) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = cellBytes(row, int(i));
        return;
    }
    RowStore::cells(m_rows.at(std::size_t(row)).current, out);
}

// The result has two levels: no outer value means the row was added here and has no fetched
// version, while an outer value holding an empty CellValue means the fetched cell was null.
std::optional<CellValue> ClientDataSet::originalCell(int row, int column) const
{
    const char* original = m_rows.at(std::size_t(row)).original;
    if (!original)
        return std::nullopt;
    const auto bytes = RowStore::cell(original, column);
    // Returned as a CellValue on purpose, as std::nullopt here would say that the row has no
    // original at all.
    if (!bytes)
        return CellValue{};
    return CellValue(QByteArray(bytes->data(), qsizetype(bytes->size())));
}

CellValue ClientDataSet::currentCell(int column) const
{
    if (m_current < 0)
        return std::nullopt;
    return cell(m_current, column);
}

// Reverses the forms that Loader and setFieldText() store, so kind must be the column's and not
// the field's. A null cell gives a null QString.
QString ClientDataSet::decode(const CellValue& cell, FieldKind kind) const
{
    if (!cell)
        return {};
    const std::string_view bytes(cell->constData(), std::size_t(cell->size()));
    if (isTextKind(kind)) {
        if (m_encoding == dbx::TextEncoding::Utf8)
            return QString::fromUtf8(*cell);
        return kovrin::Big5Codec::decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    }
    switch (kind) {
    case FieldKind::Float:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
        return QString::number(fromBytes<double>(bytes), 'g', 15);
    case FieldKind::Integer:
    case FieldKind::LargeInt:
        return QString::number(fromBytes<qint64>(bytes));
    default:
        return QString::fromLatin1(*cell);
    }
}

// A row out of range or a field without a column counts as null, so callers need not check first.
bool ClientDataSet::isNull(int row, const Field& field) const
{
    if (row < 0 || row >= rowCount() || field.m_column < 0)
        return true;
    if (row == m_current && isEditing())
        return !m_buffer.at(std::size_t(field.m_column)).has_value();
    return !RowStore::cell(m_rows[std::size_t(row)].current, field.m_column).has_value();
}

QString ClientDataSet::text(int row, const Field& field) const
{
    if (row < 0 || row >= rowCount() || field.m_column < 0)
        return {};
    CellValue value = cell(row, field.m_column);
    const FieldKind kind = m_columns[std::size_t(field.m_column)].kind;
    // A text field shows at most its size, as a wider column (or a blank-padded CHAR) may
    // hold more than the field does.
    if (field.kind() == FieldKind::Text && field.size() > 0 && value) {
        // Big5 bytes are what the size counts, so they are cut before decoding: of three hanzi in
        // 6 bytes, size 5 keeps two, in 4 bytes. UTF-8 text must be decoded first, as its byte
        // count says nothing about the Big5 size.
        if (m_encoding == dbx::TextEncoding::Big5)
            value->truncate(kovrin::Big5Codec::wholeCharPrefix(*value, field.size()));
        else
            return cutToBig5Size(decode(value, kind), field.size());
    }
    return decode(value, kind);
}

// Registering an editor again replaces its entry, so each editor has at most one. The entry goes
// when the editor is destroyed, which keeps updateRecord() from calling into a dead object.
void ClientDataSet::addPendingEditor(QObject* editor, std::function<void()> writePending)
{
    removePendingEditor(editor);
    auto forget = connect(editor, &QObject::destroyed, this, [this, editor] { removePendingEditor(editor); });
    m_pendingEditors.push_back(PendingEditor{editor, std::move(writePending), forget});
}

void ClientDataSet::removePendingEditor(const QObject* editor)
{
    for (auto it = m_pendingEditors.begin(); it != m_pendingEditors.end(); ++it) {
        if (it->editor == editor) {
            // Otherwise an editor that registers repeatedly would pile up one destroyed handler
            // each time.
            disconnect(it->destroyed);
            m_pendingEditors.erase(it);
            return;
        }
    }
}

void ClientDataSet::updateRecord()
{
    // Writing a text may start an edit, which in an empty data set inserts a row and so asks
    // for the pending texts again: those are being written already.
    if (m_updatingRecord || !isActive())
        return;
    // Lowered again on both ways out. If it stayed set after an editor threw, later calls would
    // skip the pending texts.
    m_updatingRecord = true;
    try {
        const auto editors = m_pendingEditors; // an editor may go while it writes
        for (const auto& e : editors)
            e.writePending();
    } catch (...) {
        m_updatingRecord = false;
        throw;
    }
    m_updatingRecord = false;
}

// Tells whether the field was written since the edit began, even if the same value was written
// again.
bool ClientDataSet::isFieldChanged(const Field& field) const
{
    return isEditing() && field.m_column >= 0 && std::size_t(field.m_column) < m_changed.size() &&
           m_changed[std::size_t(field.m_column)];
}

// Settles an open edit: a changed row is posted and an unchanged one cancelled, which removes an
// unchanged new row. An exception from an editor or from post() passes through, so the caller's
// move or insert does not happen.
void ClientDataSet::checkBrowseMode()
{
    if (!isActive())
        return;
    // Comes before the test for editing, because writing a pending text may itself start an edit.
    updateRecord();
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void ClientDataSet::setCurrentRow(int row)
{
    requireActive();
    updateRecord();
    if (row == m_current && !isEditing())
        return;
    // Cancelling an unchanged new row removes it, and the rows after it move up by one.
    const int vanishing = m_state == State::Insert && !m_modified ? m_current : -1;
    checkBrowseMode();
    // With an unchanged new row at 2 and row 5 asked for, the cancel removes row 2 and the wanted
    // row is now 4. Rows before the new one keep their index.
    if (vanishing >= 0 && row > vanishing)
        --row;
    // The cancel may have removed the last remaining row, and clamp() needs at least one.
    if (m_rows.empty())
        return;
    setCurrent(std::clamp(row, 0, rowCount() - 1));
}

void ClientDataSet::beginEdit(State state)
{
    m_buffer.resize(m_columns.size());
    if (state == State::Edit) {
        // One pass over the stored row: reading cell by cell walks it from its start each time.
        m_storedCells.resize(m_columns.size());
        RowStore::cells(m_rows.at(std::size_t(m_current)).current, m_storedCells);
        for (std::size_t i = 0; i < m_storedCells.size(); ++i)
            copyInto(m_buffer[i], m_storedCells[i]);
    } else {
        for (CellValue& cell : m_buffer)
            cell.reset();
    }
    m_changed.assign(m_columns.size(), false);
    m_modified = false;
    // Comes last, because reads of the current row switch to the buffer as soon as the state says
    // editing, and listeners may read at once.
    setState(state);
}

void ClientDataSet::edit()
{
    requireActive();
    if (isEditing())
        return;
    if (!canModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    // There is no row to edit here, so typing into an empty data set starts a new one.
    if (m_rows.empty()) {
        insert();
        return;
    }
    beginEdit(State::Edit);
}

// Callers have settled any open edit already. The new row has no stored bytes until post(), and
// its missing original is how originalCell() tells it from a fetched row.
void ClientDataSet::startNewRow(int at)
{
    if (!canModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    emit rowsAboutToBeInserted(at, at);
    m_rows.insert(m_rows.begin() + at, Row{});
    // The rows from `at` on moved down by one: the current index follows its row.
    if (m_current >= at)
        ++m_current;
    emit rowsInserted(at, at);
    // With current row 2 and an insert at 2, the old row is now 3, so this reports a move from 3
    // to 2. Had the index stayed 2, no change would be reported.
    setCurrent(at);
    beginEdit(State::Insert);
    // The row was announced before its buffer was filled, so views are told to read it again.
    emit rowChanged(at);
}

void ClientDataSet::insert()
{
    requireActive();
    // Has to run before the position is taken, since it may remove an unchanged new row and shift
    // the current index. append() depends on the same order for rowCount().
    checkBrowseMode();
    startNewRow(m_current < 0 ? 0 : m_current);
}

void ClientDataSet::append()
{
    requireActive();
    checkBrowseMode();
    startNewRow(rowCount());
}

// Packs the buffer into a new stored row. If the check for required fields or m_beforePost throws,
// the edit stays open with its values.
void ClientDataSet::post()
{
    // Precedes requireEditing() because a pending text may be what starts the edit.
    updateRecord();
    requireEditing();
    // A required field without a value is refused before anything leaves the program; an
    // empty text is as missing as a null.
    for (const auto& f : m_fields)
        if (const auto& value = f->m_column >= 0 ? m_buffer[std::size_t(f->m_column)] : CellValue();
            f->required() && f->m_column >= 0 && (!value || value->isEmpty()))
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->displayName()));
    // Runs before the buffer is packed, so values it sets are stored with the row.
    if (m_beforePost)
        m_beforePost();
    RowStore::Builder builder;
    for (const CellValue& c : m_buffer)
        builder.add(c);
    // Must be in place before the state changes, because from then on the row is read from the
    // store again.
    m_rows[std::size_t(m_current)].current = m_store.store(builder);
    m_changed.clear();
    m_modified = false;
    setState(State::Browse);
    emit rowPosted(m_current);
}

void ClientDataSet::cancel()
{
    if (!isEditing())
        return;
    const int row = m_current;
    m_changed.clear();
    m_modified = false;
    if (m_state == State::Insert) {
        setState(State::Browse);
        emit rowsAboutToBeRemoved(row, row);
        m_rows.erase(m_rows.begin() + row);
        // No row is current while the removal is announced. It also makes setCurrent() report a
        // change when the next row takes over the same index: removing 1 of 4 leaves 1 current,
        // removing 3 makes it 2.
        m_current = -1;
        emit rowsRemoved(row, row);
        setCurrent(m_rows.empty() ? -1 : std::min(row, rowCount() - 1));
        return;
    }
    setState(State::Browse);
    // The buffer no longer counts, so views have to read the stored values again.
    emit rowChanged(row);
}

// A new row that was never posted is simply cancelled. For any other row an open edit is dropped,
// not posted, before the row goes.
void ClientDataSet::deleteRow()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rows.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!canModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    m_changed.clear();
    m_modified = false;
    setState(State::Browse);
    const int row = m_current;
    emit rowsAboutToBeRemoved(row, row);
    m_rows.erase(m_rows.begin() + row);
    m_current = -1;
    emit rowsRemoved(row, row);
    setCurrent(m_rows.empty() ? -1 : std::min(row, rowCount() - 1));
}

// Both setFieldText() and clearField() write through here, so the checks for edit mode and
// read-only fields hold for both. The signal comes after the buffer and the marks are up to date.
void ClientDataSet::storeCell(Field& field, CellValue value)
{
    requireEditing();
    if (field.isReadOnly())
        fail(QStringLiteral("Field '%1' cannot be modified").arg(field.displayName()));
    m_buffer.at(std::size_t(field.m_column)) = std::move(value);
    m_changed.at(std::size_t(field.m_column)) = true;
    m_modified = true;
    emit fieldChanged(m_current, &field);
}

// Converts the text to the stored form of the field's kind. When that throws, nothing has been
// written and the old value stays. Empty input becomes an empty text in text fields but null in
// number fields.
void ClientDataSet::setFieldText(Field& field, const QString& text)
{
    requireEditing();
    switch (field.kind()) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        // A text beyond the field's size is cut without an error; a memo is kept whole.
        const QString kept =
            field.kind() == FieldKind::Text && field.size() > 0 ? cutToBig5Size(text, field.size()) : text;
        if (m_encoding == dbx::TextEncoding::Utf8) {
            storeCell(field, kept.toUtf8());
            return;
        }
        std::optional<QByteArray> bytes = kovrin::Big5Codec::encode(kept);
        if (!bytes)
            throw kovrin::EConvertError(
                QStringLiteral("Field '%1' cannot hold '%2': the Big5 character set has no "
                               "such character")
                    .arg(field.displayName(), kovrin::Big5Codec::firstUnencodable(kept)));
        storeCell(field, *std::move(bytes));
        return;
    }
    case FieldKind::Float: {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) {
            storeCell(field, std::nullopt);
            return;
        }
        bool ok = false;
        // The C locale makes the point the decimal sign on every system, matching what decode()
        // writes.
        const double value = QLocale::c().toDouble(trimmed, &ok);
        if (!ok)
            throw kovrin::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        storeCell(field, QByteArray(asBytes(value).data(), sizeof value));
        return;
    }
    case FieldKind::Integer: {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) {
            storeCell(field, std::nullopt);
            return;
        }
        bool ok = false;
        // Parsed as int, so 3000000000 is refused, but kept as qint64 because decode() reads eight
        // bytes, the form Loader stores too.
        const qint64 value = trimmed.toInt(&ok);
        if (!ok)
            throw kovrin::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        storeCell(field, QByteArray(asBytes(value).data(), sizeof value));
        return;
    }
    default:
        return; // addField() takes no other kind
    }
}

// Stores a null, unlike setFieldText() with an empty string, which leaves an empty text in a text
// or memo field.
void ClientDataSet::clearField(Field& field)
{
    storeCell(field, std::nullopt);
}

} // namespace ds
