#include "Unit1.h"

#include "HandlerGuard.h"
#include "ListFile.h"
#include "Paths.h"
#include "PelmaroVersion.h"
#include "ShellOpen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMoveEvent>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <functional>

namespace {

constexpr int clientWidth = 393;
constexpr int clientHeight = 542;

const QString creditsText =
    QStringLiteral("Pelmaro v" PELMARO_VERSION_MAJOR_MINOR "\n\n"
                   "Converts pictures between RGB565 RAW images for small LCD screens\n"
                   "(with an optional 1-bit mask plane) and BMP files.\n\n"
                   "Written by the Pelmaro developers.");

// The window's texts are set in Liberation Sans, whose letter widths fit the
// labels' rectangles at these pixel heights; without it the system's
// sans-serif face stands in.
QFont windowFont(int pixelHeight, bool bold) {
    QFont font(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// The largest pixel height, at most `largest`, at which the label's text fits
// inside its fixed rectangle, wrapped as the label wraps it.
int fittingPixelHeight(const QLabel* label, QFont font, int largest) {
    const QRect box = label->contentsRect();
    int flags = static_cast<int>(label->alignment());
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    constexpr int smallest = 6;
    for (int height = largest; height > smallest; --height) {
        font.setPixelSize(height);
        if (box.contains(QFontMetrics(font).boundingRect(box, flags, label->text())))
            return height;
    }
    return smallest;
}

// The colour the frame paints behind its controls, read from the frame drawn
// alone: the style may tint a frame's inside away from the window colour.
QColor insideColourOf(QGroupBox* frame) {
    QImage drawn(frame->size(), QImage::Format_RGB32);
    drawn.fill(frame->palette().color(QPalette::Window));
    frame->render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return drawn.pixelColor(drawn.rect().center());
}

} // namespace

// Two windows started from one folder must not share a list file: each would
// delete the other's entries at start and at close, and reload the other's
// entries on Add. The lock gives the first window the usual file and a later one
// a file of its own; FormCreate then deletes only a file that is stale or ours.
TForm1::TForm1() : TForm1(pelmaro::ListFileLock::takeForThisRun()) {}

TForm1::TForm1(pelmaro::ListFileLock lock) : TForm1(lock.listFilePath()) {
    listFileLock_ = std::move(lock);
}

TForm1::TForm1(const QString& listFilePath, QWidget* parent)
    : QWidget(parent), listFilePath_(listFilePath) {
    setupUi(this);
    setWindowTitle(QStringLiteral("Pelmaro v" PELMARO_VERSION_MAJOR_MINOR));
    OpenDialog1 = {QStringLiteral("RAW Images (*.raw)|*.RAW|Bitmap Images (*.bmp)|*.BMP"),
                   QStringLiteral("Open")};
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addActions({Addfile1, Size1, Removefilefromlist1, Clearlist1});

    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(clientWidth, clientHeight);
    setWindowIcon(QIcon(QStringLiteral(":/pelmaro-32.png")));
    centreOnScreen();

    setFont(windowFont(11, false));
    GroupBox1->setFont(windowFont(16, false));
    for (QLabel* label : {Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9})
        label->setFont(windowFont(12, true));
    Label10->setFont(windowFont(11, true));
    // The mask notice's longest word, "[filename]_mask.bmp", is 2 pixels wider
    // than its 121-pixel rectangle at 12 pixels in Liberation Sans, whatever the
    // hinting; the notice takes the largest height that fits, 11 pixels there.
    Label1->setFont(windowFont(fittingPixelHeight(Label1, windowFont(12, true), 12), true));
    // These labels are sized to their text, which the font may set wider.
    for (QLabel* label : {Label2, Label3, Label4, Label6, Label8, Label10})
        label->resize(label->sizeHint());
    // Opaque labels fill their rectangles with the colour of the frame behind them.
    QPalette labelPalette = GroupBox1->palette();
    labelPalette.setColor(QPalette::Window, insideColourOf(GroupBox1));
    for (QLabel* label :
         {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10})
        label->setPalette(labelPalette);
    ValueListEditor1->setToolTipDuration(-1);

    // Qt's widgets call these handlers: each runs inside the guard that shows
    // its error in the error box. The list's events call theirs directly.
    using pelmaro::connectGuarded;
    connectGuarded(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connectGuarded(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connectGuarded(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connectGuarded(Addfile1, &QAction::triggered, this, &TForm1::Addfile1Click);
    connectGuarded(Size1, &QAction::triggered, this, &TForm1::Size1Click);
    connectGuarded(Removefilefromlist1, &QAction::triggered, this,
                   &TForm1::Removefilefromlist1Click);
    connectGuarded(Clearlist1, &QAction::triggered, this, &TForm1::Clearlist1Click);
    connectGuarded(ValueListEditor1, &QWidget::customContextMenuRequested, this,
                   &TForm1::showContextMenu);
    ValueListEditor1->OnClick = [this] { ValueListEditor1Click(); };
    ValueListEditor1->OnMouseMove = [this](QPoint position) {
        ValueListEditor1MouseMove(position);
    };
    ValueListEditor1->OnFilesDropped = std::bind_front(&TForm1::openFiles, this);

    // Key preview, and the wheel over any control of the window.
    events_ = std::make_unique<pelmaro::WindowEvents>(
        this, pelmaro::WindowEventHandlers{
                  [this](int key, Qt::KeyboardModifiers shift) { FormKeyUp(key, shift); },
                  [this] { FormMouseWheelUp(); }, [this] { FormMouseWheelDown(); }});
    CheckBox1->setFocus(Qt::OtherFocusReason);
    FormCreate();
}

TForm1::~TForm1() {
    events_.reset();
    FormDestroy();
}

void TForm1::FormCreate() {
    DeleteListFile();
}

void TForm1::FormCloseQuery() {
    DeleteListFile();
}

void TForm1::FormDestroy() {
    DeleteListFile();
}

void TForm1::DeleteListFile() {
    pelmaro::deleteListFile(listFilePath_);
}

void TForm1::centreOnScreen() {
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect available = shownOn->availableGeometry();
    const QSize frame = frameGeometry().size();
    move(available.left() + (available.width() - frame.width()) / 2,
         available.top() + (available.height() - frame.height()) / 2);
}

void TForm1::centreOnceFramed() {
    // The size of the frame is known only once the window system has framed the
    // shown window: at the showing, or with a later move when a window manager
    // reparents the window before putting it on screen. The first time it is
    // known the whole frame is centred. Once the window is on screen its place
    // is the user's: a move then is the user's, and centring is over.
    if (!awaitingFrame_ || !isVisible())
        return;
    if (windowHandle() && windowHandle()->isExposed()) {
        awaitingFrame_ = false;
    } else if (frameGeometry().size() != size()) {
        awaitingFrame_ = false;
        centreOnScreen();
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    centreOnceFramed();
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    centreOnceFramed();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing always succeeds; a list file that cannot be deleted is reported.
    pelmaro::runGuarded([this] { FormCloseQuery(); });
    event->accept();
}

void TForm1::Button1Click() {
    pelmaro::shellOpen(pelmaro::helpPagePath());
}

void TForm1::Button3Click() {
    pelmaro::showMessageBox(this,
                            {QMessageBox::Information, QStringLiteral("Information"), creditsText});
}

// The list's row setter keeps the row on the entries: a move past the first or
// the last entry does nothing.
void TForm1::FormKeyUp(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Up)
        ValueListEditor1->setRow(ValueListEditor1->row() - 1);
    else if (key == Qt::Key_Down)
        ValueListEditor1->setRow(ValueListEditor1->row() + 1);
}

void TForm1::FormMouseWheelUp() {
    ValueListEditor1->setRow(ValueListEditor1->row() - 1);
}

void TForm1::FormMouseWheelDown() {
    ValueListEditor1->setRow(ValueListEditor1->row() + 1);
}

void TForm1::ValueListEditor1MouseMove(QPoint position) {
    const auto [column, row] = ValueListEditor1->cellAt(position);
    if (column >= 0 && row >= 0)
        ValueListEditor1->setToolTip(ValueListEditor1->cell(0, row));
}

