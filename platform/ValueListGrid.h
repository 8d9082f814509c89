// The value list: a two-column grid of entries (a path and its size text) under
// a title row. Rows are numbered as the window's handlers see them: row 0 is the
// title row, the entries are rows 1 to N, and an empty list shows one empty row,
// so the row count is N + 1, or 2 when empty. The current row is never row 0.
//
// The click event is raised once for each move of the current row to another
// row, by keys, by the wheel or by the program, and once at the release of a left
// click that began on a data row (the row follows the pointer while the button is
// held; the event comes at the release, even when the row did not change).
// Events are plain callbacks, called directly: an error of the click handler
// reached through setRow() comes back to setRow()'s caller.
//
// Local files and folders dragged from a file manager may be dropped on the
// list, as a copy; anything else offered is refused.
#pragma once

#include <QTableWidget>
#include <functional>
#include <utility>
#include <vector>

namespace pelmaro {

class ValueListGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit ValueListGrid(QWidget* parent = nullptr);

    int gridRowCount() const; // N + 1, or 2 when empty
    int entryCount() const { return entryCount_; }
    int row() const { return row_; }
    // The events; an empty one is not raised.
    std::function<void()> OnClick;
    // The pointer moved over the list (position in the list's coordinates).
    std::function<void(QPoint position)> OnMouseMove;
    // Local files or folders were dropped on the list (their paths, in the
    // order offered). Raised from the event loop after the drop has finished, so
    // that the file manager is not kept waiting by what the window does then.
    std::function<void(const QStringList& paths)> OnFilesDropped;

    // Moves the current row; raises the click event when the row changes.
    void setRow(int row);

    // The text of a cell: column 0 "Filename" or 1 "Size"; row 0 is the title row.
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);

    // Replaces every entry at once (the view is updated once, at the end).
    void setEntries(const std::vector<std::pair<QString, QString>>& entries);
    void clearEntries();
    // Removes an entry's row. Removing the last of several rows first moves the
    // current row up (raising the click event); otherwise the current row keeps
    // its number and shows the entry that moved up into it.
    void deleteEntryRow(int row);

    // The cell under a point in the list's coordinates as (column, row); both -1
    // when the point lies outside every cell.
    std::pair<int, int> cellAt(QPoint position) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleKeyPress(QKeyEvent* event);
    void handleMouseMove(QMouseEvent* event);
    void raiseClickEvent();
    void raiseMouseMove(QPoint position);
    int lastRow() const { return gridRowCount() - 1; }
    int dataRowAt(int viewportY) const; // 1.., or -1 when not on a data row
    int rowsPerPage() const;
    void showRow(int row); // highlights a row without raising the click event
    void moveTo(int row);  // keyboard moves, clamped to the data rows

    int entryCount_ = 0;
    int row_ = 1;
    bool leftButtonTracking_ = false;
};

} // namespace pelmaro
