/*
 * Shows pairs of texts in a two-column table and keeps one data row current. Rows are numbered
 * with the title as 0 and the data from 1, so data row r is table row r - 1, and an empty list
 * still has one blank data row. Keys go through moveTo() and setRow(), which raises OnClick on a
 * change; the mouse moves the row with showRow() and raises OnClick on release. Callbacks reached
 * from Qt's events run inside runGuarded(), and dropped files are passed on by a queued call.
 */
#include "ValueListGrid.h"

#include "HandlerGuard.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <algorithm>

namespace pelmaro {

namespace {
constexpr int gridRowHeight = 18;
constexpr int filenameColumnWidth = 222;

// The flags leave out editing and dragging; the table takes ownership of the item once setItem()
// receives it.
QTableWidgetItem* newCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The local paths of a drag's URLs; nothing unless every URL is a local file and
// the drag may copy.
QStringList droppablePaths(const QDropEvent* event) {
    if (!(event->possibleActions() & Qt::CopyAction) || !event->mimeData()->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

// Takes a drag that offers local files, always as a copy: a move would let the
// file manager delete the files once the drop is done. Refusing shows the "no
// drop" pointer.
void acceptAsCopy(QDropEvent* event) {
    if (droppablePaths(event).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace

ValueListGrid::ValueListGrid(QWidget* parent) : QTableWidget(1, 2, parent) {
    setHorizontalHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Size")});
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(gridRowHeight);
    horizontalHeader()->setFixedHeight(gridRowHeight);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // The title row's pointer movements and hint requests reach the header's
    // viewport, not the header itself.
    horizontalHeader()->viewport()->setMouseTracking(true);
    horizontalHeader()->viewport()->installEventFilter(this);
    setColumnWidth(0, filenameColumnWidth);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // This call also switches off accepting drops, so the two setAcceptDrops() calls have to come
    // after it.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Rows are never dragged; files may be dropped (see dropEvent).
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The blank cells must exist before showRow(1), which scrolls to the item in the first column.
    setItem(0, 0, newCell(QString()));
    setItem(0, 1, newCell(QString()));
    showRow(1);
}

// Counts the title row as well: no entries and one entry both give 2, five entries give 6.
int ValueListGrid::gridRowCount() const {
    return std::max(entryCount_, 1) + 1;
}

// Moves the current row and raises OnClick, but only for a real change: a row out of range, the
// title row or the row already current does nothing.
void ValueListGrid::setRow(int row) {
    if (row < 1 || row > lastRow() || row == row_)
        return;
    showRow(row);
    raiseClickEvent();
}

void ValueListGrid::raiseClickEvent() {
    if (OnClick)
        OnClick();
}

void ValueListGrid::raiseMouseMove(QPoint position) {
    if (OnMouseMove)
        OnMouseMove(position);
}

// Selects and scrolls without raising OnClick, for callers that raise it later or not at all. The
// row must be a valid data row, as nothing is checked here.
void ValueListGrid::showRow(int row) {
    row_ = row;
    setCurrentCell(row - 1, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollToItem(item(row - 1, 0));
}

// The title row is readable here, while setCell() refuses it; a position outside the grid reads as
// an empty text.
QString ValueListGrid::cell(int column, int row) const {
    if (column < 0 || column > 1 || row < 0 || row > lastRow())
        return QString();
    if (row == 0)
        return horizontalHeaderItem(column)->text();
    const QTableWidgetItem* cellItem = item(row - 1, column);
    return cellItem ? cellItem->text() : QString();
}

void ValueListGrid::setCell(int column, int row, const QString& text) {
    if (column < 0 || column > 1 || row < 1 || row > lastRow())
        return;
    item(row - 1, column)->setText(text);
}

// Replaces all rows but keeps the current row number where it still fits: with row 7 current and
// three new entries, row 3 becomes current. OnClick is not raised.
void ValueListGrid::setEntries(const std::vector<std::pair<QString, QString>>& entries) {
    setUpdatesEnabled(false);
    clearContents();
    // Set before showRow() below, so that the row is limited by the new number of entries and not
    // the old one.
    entryCount_ = static_cast<int>(entries.size());
    setRowCount(std::max(entryCount_, 1));
    for (int index = 0; index < entryCount_; ++index) {
        setItem(index, 0, newCell(entries[static_cast<std::size_t>(index)].first));
        setItem(index, 1, newCell(entries[static_cast<std::size_t>(index)].second));
    }
    if (entryCount_ == 0) {
        setItem(0, 0, newCell(QString()));
        setItem(0, 1, newCell(QString()));
    }
    showRow(std::min(row_, lastRow()));
    setUpdatesEnabled(true);
}

void ValueListGrid::clearEntries() {
    setEntries({});
}

void ValueListGrid::deleteEntryRow(int row) {
    if (row < 1 || row > entryCount_)
        return;
    // The current row steps off the last row while that row still exists, so OnClick can run
    // before the removal. With five entries and row 5 current, deleting row 5 first makes row 4
    // current and raises OnClick, then removes the entry.
    if (row == lastRow() && entryCount_ > 1)
        setRow(row - 1);
    if (entryCount_ == 1) {
        clearEntries();
        return;
    }
    removeRow(row - 1);
    --entryCount_;
    showRow(std::min(row_, lastRow()));
}

// Takes a position in the grid's own coordinates and returns column first, then row; {-1, -1}
// means no cell. The column lookup uses only x, so it serves the title row too.
std::pair<int, int> ValueListGrid::cellAt(QPoint position) const {
    const QPoint inViewport = viewport()->mapFrom(this, position);
    int row = -1;
    if (horizontalHeader()->geometry().contains(position))
        row = 0;
    else if (viewport()->rect().contains(inViewport) && rowAt(inViewport.y()) >= 0)
        row = rowAt(inViewport.y()) + 1;
    const int column = columnAt(inViewport.x());
    if (row < 0 || column < 0)
        return {-1, -1};
    return {column, row};
}

int ValueListGrid::dataRowAt(int viewportY) const {
    const int index = rowAt(viewportY);
    return index < 0 ? -1 : index + 1;
}

int ValueListGrid::rowsPerPage() const {
    // Counts whole rows only, so a viewport 100 high gives 100 / 18 = 5; the minimum of 1 keeps
    // the page keys moving in a very low list.
    return std::max(1, viewport()->height() / gridRowHeight);
}

// Limits the target first, so a key pressed at either end raises no OnClick: Up on row 1 asks for
// row 0, which becomes 1 and is already current.
void ValueListGrid::moveTo(int row) {
    setRow(std::clamp(row, 1, lastRow()));
}

void ValueListGrid::keyPressEvent(QKeyEvent* event) {
    runGuarded([&] { handleKeyPress(event); });
}

void ValueListGrid::handleKeyPress(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        moveTo(control ? 1 : row_ - 1);
        break;
    case Qt::Key_Left:
        moveTo(row_ - 1);
        break;
    case Qt::Key_Down:
        moveTo(control ? lastRow() : row_ + 1);
        break;
    case Qt::Key_Right:
        moveTo(row_ + 1);
        break;
    case Qt::Key_Home:
        moveTo(1);
        break;
    case Qt::Key_End:
        moveTo(lastRow());
        break;
    case Qt::Key_PageUp:
        moveTo(row_ - rowsPerPage());
        break;
    case Qt::Key_PageDown:
        moveTo(row_ + rowsPerPage());
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QTableWidget::keyPressEvent(event);
        return;
    default:
        // Ignoring the event lets Qt offer the key to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
}

void ValueListGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const int row = dataRowAt(event->position().toPoint().y());
    // A press on the empty area below the rows starts no tracking, so its release raises no
    // OnClick.
    leftButtonTracking_ = row >= 1;
    if (leftButtonTracking_)
        showRow(row);
}

void ValueListGrid::mouseMoveEvent(QMouseEvent* event) {
    runGuarded([&] { handleMouseMove(event); });
}

void ValueListGrid::handleMouseMove(QMouseEvent* event) {
    const QPoint inViewport = event->position().toPoint();
    // Converted to grid coordinates, which cellAt() expects and the title row's movements also
    // use.
    raiseMouseMove(viewport()->mapTo(this, inViewport));
    if (!leftButtonTracking_ || !(event->buttons() & Qt::LeftButton))
        return;
    int row = dataRowAt(inViewport.y());
    // A pointer over no row still moves the current one: above the rows it goes up by one,
    // otherwise to the last row. At y = -3 with row 4 current and no row found, row 3 is shown.
    if (row < 1)
        row = inViewport.y() < 0 ? std::max(1, row_ - 1) : lastRow();
    showRow(std::clamp(row, 1, lastRow()));
}

void ValueListGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !leftButtonTracking_)
        return;
    // Cleared before the callback runs, so an error in it cannot leave the tracking on.
    leftButtonTracking_ = false;
    runGuarded([this] { raiseClickEvent(); });
}

// Qt sends this in place of the second press; treating it as one makes the second release raise
// OnClick again.
void ValueListGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void ValueListGrid::wheelEvent(QWheelEvent* event) {
    // The window's wheel handlers move the list's row; a notch that reaches the
    // list directly is not the list's to act on.
    event->ignore();
}

void ValueListGrid::dragEnterEvent(QDragEnterEvent* event) {
    acceptAsCopy(event);
}

void ValueListGrid::dragMoveEvent(QDragMoveEvent* event) {
    acceptAsCopy(event);
}

void ValueListGrid::dropEvent(QDropEvent* event) {
    const QStringList paths = droppablePaths(event);
    acceptAsCopy(event);
    if (paths.isEmpty())
        return;
    // Queued so that the drop event is finished before the callback runs. The paths are captured
    // by value because the event no longer exists by then, and the guard sits inside because Qt
    // makes the queued call.
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            runGuarded([&] {
                if (OnFilesDropped)
                    OnFilesDropped(paths);
            });
        },
        Qt::QueuedConnection);
}

bool ValueListGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The list's hint is its own tool tip text, whatever cell is under the pointer.
        auto* help = static_cast<QHelpEvent*>(event);
        if (toolTip().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTip(), this);
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

// Gives the title row the same movement reports and hint as the data rows. A movement is still
// passed on afterwards, while a hint request ends in viewportEvent().
bool ValueListGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint position = horizontalHeader()->viewport()->mapTo(
                this, static_cast<QMouseEvent*>(event)->position().toPoint());
            runGuarded([&] { raiseMouseMove(position); });
        } else if (event->type() == QEvent::ToolTip)
            return viewportEvent(event);
    }
    return QTableWidget::eventFilter(watched, event);
}

} // namespace pelmaro
