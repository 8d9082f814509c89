// How the window looks: the outlines around the views, the labels' backgrounds,
// texts that fit their labels in the font the window uses, and its place on the
// screen. Pixels are read from the window as drawn.
#include "FormFixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>

namespace {

// Folds red, green and blue into one value from 0 to 255, so that an edge can be called darker or
// lighter than the frame without fixing its exact colour.
int lightness(QRgb rgb) {
    return qGray(rgb);
}

// The size equals that of a view at start, so a picture made here fills the view and leaves none
// of its own background showing.
QImage solidPicture(QColor colour) {
    QImage picture(176, 220, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

// The group box itself is grabbed, so its top left corner is pixel (0, 0) and the geometry() of a
// child can be used directly as pixel coordinates. This holds while the device pixel ratio is 1.
class WindowLookTest : public FormTest {
protected:
    // The views' frame as drawn, children included.
    QImage drawnFrame() const { return form->GroupBox1->grab().toImage(); }
    // The colour the frame paints where no control lies.
    QRgb frameColour(const QImage& frame) const { return frame.pixel(150, 300); }
};

// The two views get different colours, so a picture drawn in the wrong view would be counted as
// covered pixels.
TEST_F(WindowLookTest, EveryPixelOfBothViewsShowsInsideALoweredOutline) {
    showForm();
    form->Image1->setPicture(solidPicture(QColor(200, 0, 0)));
    form->Image2->setPicture(solidPicture(Qt::black));
    const QImage frame = drawnFrame();
    const int background = lightness(frameColour(frame));

    struct View {
        pelmaro::PictureControl* view;
        QFrame* outline;
        QRgb shown;
    };
    // Each row pairs a view with the outline around it and the colour its picture was filled with.
    for (const View& v : {View{form->Image1, form->Bevel1, qRgb(200, 0, 0)},
                          View{form->Image2, form->Bevel2, qRgb(0, 0, 0)}}) {
        const std::string name = v.view->objectName().toStdString();
        const QRect inner = v.view->geometry();
        // The outline must be one pixel larger on each side: a view at (8, 40) of 176x220 needs an
        // outline at (7, 39) of 178x222. The pixel checks below rest on this, hence ASSERT.
        ASSERT_EQ(v.outline->geometry(), inner.adjusted(-1, -1, 1, 1)) << name;
        // Differing pixels are summed and reported once per view; an expectation for each of the
        // 38,720 pixels would flood the output. The masks drop the alpha byte.
        int hidden = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                hidden += (frame.pixel(x, y) & 0xFFFFFF) != (v.shown & 0xFFFFFF);
        EXPECT_EQ(hidden, 0) << name << ": pixels of the view covered";

        // QRect::right() and bottom() are the last pixels inside the rectangle, so they can be
        // read directly as the right and bottom edges.
        const QRect outer = v.outline->geometry();
        // Corners are left out: either edge may own them.
        for (int x = outer.left() + 1; x < outer.right(); ++x) {
            // Dark at the top and left with light at the bottom and right is what makes the
            // outline look lowered; swapped, it would look raised.
            EXPECT_LT(lightness(frame.pixel(x, outer.top())), background) << name << " top " << x;
            EXPECT_GT(lightness(frame.pixel(x, outer.bottom())), background)
                << name << " bottom " << x;
        }
        for (int y = outer.top() + 1; y < outer.bottom(); ++y) {
            EXPECT_LT(lightness(frame.pixel(outer.left(), y)), background) << name << " left " << y;
            EXPECT_GT(lightness(frame.pixel(outer.right(), y)), background)
                << name << " right " << y;
        }
    }
}

TEST_F(WindowLookTest, AViewLargerThanItsFrameIsCoveredByTheControlsDrawnAfterIt) {
    showForm();
    QImage large(300, 300, QImage::Format_RGB32);
    large.fill(Qt::black);
    // From (193, 40) the view now reaches past the outline's right and bottom edges and under
    // Label10. The sample point of frameColour, x = 150, stays to its left.
    form->Image2->setControlSize(300, 300);
    form->Image2->setPicture(large);
    const QImage frame = drawnFrame();
    const QRect outline = form->Bevel2->geometry();
    const int background = lightness(frameColour(frame));
    // Bevel2's right edge and the labels below the frame lie over the view.
    EXPECT_GT(lightness(frame.pixel(outline.right(), 100)), background);
    EXPECT_GT(lightness(frame.pixel(outline.left() + 50, outline.bottom())), background);
    // Without the label's own background this corner would show the black of the view.
    EXPECT_EQ(QColor(frame.pixel(form->Label10->geometry().topRight())).name(),
              QColor(frameColour(frame)).name());
    // Guards the checks above: if the view had not grown, they would pass with nothing to cover.
    EXPECT_EQ(frame.pixel(outline.right() + 1, 100) & 0xFFFFFF, 0u); // the view beyond it
}

TEST_F(WindowLookTest, OpaqueLabelsFillWithTheColourOfTheFrameBehindThem) {
    showForm();
    form->Image2->setPicture(solidPicture(Qt::black));
    // Label1 is hidden at start and lies over Image2. With a black picture there, a label that did
    // not fill its background would show black corners.
    form->Label1->show();
    form->Label5->setText("176");
    form->Label9->setText("RAW");
    const QImage frame = drawnFrame();
    const QRgb background = frameColour(frame);
    for (QLabel* label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5,
                          form->Label6, form->Label7, form->Label8, form->Label9, form->Label10}) {
        // name() gives "#rrggbb", which leaves out alpha and is readable when a check fails.
        const QRect r = label->geometry();
        // The corners of a label hold no part of its text.
        for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            EXPECT_EQ(QColor(frame.pixel(corner)).name(), QColor(background).name())
                << label->objectName().toStdString() << " at " << corner.x() << "," << corner.y();
    }
}

TEST_F(WindowLookTest, TextsAreSetInLiberationSansAtTheDesignedHeights) {
    // QFontInfo reports the font that was really matched, not the one asked for, so without the
    // family installed the checks below would fail for a reason outside the program.
    if (!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        GTEST_SKIP() << "Liberation Sans is not installed (Debian package fonts-liberation2)";
    for (QWidget* widget :
         {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->GroupBox1),
          static_cast<QWidget*>(form->Label1), static_cast<QWidget*>(form->Label5),
          static_cast<QWidget*>(form->Label10)})
        EXPECT_EQ(QFontInfo(widget->font()).family(), "Liberation Sans")
            << widget->objectName().toStdString();
    EXPECT_EQ(QFontInfo(form->font()).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(form->Label5->font()).pixelSize(), 12);
    EXPECT_TRUE(form->Label5->font().bold());
}

// Measured in whatever font the labels got, Liberation Sans or a stand-in.
TEST_F(WindowLookTest, EveryLabelsTextFitsItsRectangle) {
    struct Case {
        QLabel* label;
        QStringList texts; // the texts the label shows in normal use
    };
    // Label1 and Label10 supply their own texts; the number labels get values of up to four
    // digits.
    const std::vector<Case> cases = {
        {form->Label1, {form->Label1->text()}},
        {form->Label2, {"Image:"}},
        {form->Label3, {"Mask:"}},
        {form->Label4, {"Width  :"}},
        {form->Label6, {"Height :"}},
        {form->Label8, {"Type   :"}},
        {form->Label10, {form->Label10->text()}},
        {form->Label5, {"0", "1", "176", "1024", "4096", "8888"}},
        {form->Label7, {"0", "220", "2048", "9999"}},
        {form->Label9, {"None", "RAW", "BMP", ""}},
    };
    for (const Case& c : cases) {
        const QFontMetrics metrics(c.label->font());
        const QRect box = c.label->contentsRect();
        // The text is measured with the label's own alignment and wrapping; without the wrap flag
        // a long text would count as one line that is too wide.
        int flags = static_cast<int>(c.label->alignment());
        if (c.label->wordWrap())
            flags |= Qt::TextWordWrap;
        for (const QString& text : c.texts) {
            const std::string name =
                c.label->objectName().toStdString() + " \"" + text.toStdString() + "\"";
            // The result may reach outside the box when the text does not fit, on the left too if
            // it is centred or right-aligned, so both sides are checked.
            const QRect used = metrics.boundingRect(box, flags, text);
            EXPECT_GE(used.left(), box.left()) << name;
            EXPECT_LE(used.right(), box.right()) << name;
            // Lines are at least as tall as the 13-pixel labels; the letters
            // themselves must lie inside.
            const int lines = text.isEmpty() ? 0 : used.height() / metrics.lineSpacing();
            // With a line spacing of 15, a used height of 45 counts as 3 lines. An empty text
            // counts as 0 and skips both height checks.
            if (lines > 1) {
                EXPECT_LE(used.height(), box.height()) << name;
            } else if (lines == 1) {
                // tightBoundingRect measures from the baseline, with negative values above it.
                // Adding the ascent moves the origin to the top of the line: with an ascent of 11,
                // ink starting at -8 lands at 3.
                const QRect ink = metrics.tightBoundingRect(text).translated(0, metrics.ascent());
                EXPECT_GE(ink.top(), 0) << name;
                EXPECT_LT(ink.bottom(), box.height()) << name;
            }
        }
    }
}

TEST_F(WindowLookTest, TheWindowWithItsFrameIsCentredWhenFirstShown) {
    showForm();
    const QScreen* screen = form->screen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    // frameGeometry() includes the title bar and borders that the window system adds; geometry()
    // would leave them out.
    const QRect frame = form->frameGeometry();
    // Compares the gaps on both sides. One pixel is allowed because an odd remainder cannot be
    // halved: 607 spare pixels split into 303 and 304.
    EXPECT_LE(std::abs((frame.left() - available.left()) - (available.right() - frame.right())), 1);
    EXPECT_LE(std::abs((frame.top() - available.top()) - (available.bottom() - frame.bottom())), 1);
}

TEST_F(WindowLookTest, AMoveAfterTheWindowIsOnScreenStaysWhereTheUserPutIt) {
    showForm();
    // The moves must come after the window has appeared, so that they are not taken for part of
    // the first placement.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QPoint centred = form->pos();
    for (const QPoint by : {QPoint(-40, -30), QPoint(25, 10)}) {
        // Each step starts from the current position, so the second move adds to the first and
        // ends at (-15, -20) from the centred place.
        const QPoint wanted = form->pos() + by;
        form->move(wanted);
        // Lets handlers that answer the move run first; one that centred the window again would
        // show in the check below.
        QCoreApplication::processEvents();
        EXPECT_EQ(form->pos(), wanted) << "moved from " << centred.x() << "," << centred.y();
    }
}
