#include "ui/skin/SkinButton.h"
#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"
#include "ui/skin/SkinPixels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

const QColor kMagenta(255, 0, 255);
const QColor kHoverFace(200, 0, 0);
const QColor kNormalFace(0, 0, 200);
const QColor kFocusFace(0, 200, 0);

enum class State { Normal, Hover, Pressed, Focused, FocusedHover };

const char* StateName(State state)
{
    switch (state) {
    case State::Normal: return "Normal";
    case State::Hover: return "Hover";
    case State::Pressed: return "Pressed";
    case State::Focused: return "Focused";
    case State::FocusedHover: return "FocusedHover";
    }
    return "?";
}

// A shown, active window holding one skinned button at (10,10).
class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(120, 80);
        button = new SkinButton(&window);
        button->setGeometry(10, 10, 28, 28);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Start with the mouse elsewhere and the focus on nothing.
        Hover(false);
        button->clearFocus();
    }

    void Hover(bool in)
    {
        if (in) {
            QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
            QApplication::sendEvent(button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
        }
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton, held, {});
        QApplication::sendEvent(button, &event);
    }

    // Puts the button in `state`; returns what it shows.
    QImage Show(State state)
    {
        if (state == State::Focused || state == State::FocusedHover) {
            button->setFocus();
            EXPECT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }, 5000));
        }
        if (state == State::Hover || state == State::FocusedHover)
            Hover(true);
        if (state == State::Pressed)
            button->setDown(true);
        return button->grab().toImage();
    }

    void UseStateFaces()
    {
        button->SetStateColor(ImageButton::FaceColour::BackgroundIn, kHoverFace);
        button->SetStateColor(ImageButton::FaceColour::BackgroundOut, kNormalFace);
        button->SetStateColor(ImageButton::FaceColour::BackgroundFocus, kFocusFace);
    }

    void UseBlackFaces()
    {
        for (const auto entry : {ImageButton::FaceColour::BackgroundIn, ImageButton::FaceColour::BackgroundOut,
                                 ImageButton::FaceColour::BackgroundFocus})
            button->SetStateColor(entry, Qt::black);
    }

    QWidget window;
    SkinButton* button = nullptr;
};

QPixmap Solid(QSize size, const QColor& colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// A mask-coloured face with one green marker pixel.
QPixmap Marked(QSize size, QPoint marker)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kMagenta);
    image.setPixelColor(marker, Qt::green);
    return QPixmap::fromImage(image);
}

const State kAllStates[] = {State::Normal, State::Hover, State::Pressed, State::Focused,
                            State::FocusedHover};

// The frame lies on the button's outer pixels in every state, drawn over a
// face that is larger than the button.
TEST_F(SkinButtonTest, FrameRingsOverTheFaceInEveryState)
{
    ASSERT_EQ(button->SetSkinBitmap(Solid({34, 34}, QColor(10, 120, 10)), kMagenta), 0);
    for (State state : kAllStates) {
        const QImage shown = Show(state);
        EXPECT_EQ(RingMismatch(shown, shown.rect()), QString()) << StateName(state);
        EXPECT_EQ(shown.pixelColor(3, 3), QColor(10, 120, 10)) << StateName(state);
        EXPECT_EQ(shown.pixelColor(24, 24), QColor(10, 120, 10)) << StateName(state);
        button->setDown(false);
        Hover(false);
        button->clearFocus();
    }
}

// The face colour follows the state: pointed at or pressed, focused, normal.
TEST_F(SkinButtonTest, FaceColourFollowsTheState)
{
    UseStateFaces();
    const struct {
        State state;
        QColor face;
    } cases[] = {
        {State::Normal, kNormalFace},   {State::Hover, kHoverFace},
        {State::Pressed, kHoverFace},   {State::Focused, kFocusFace},
        {State::FocusedHover, kHoverFace},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Show(c.state).pixelColor(14, 14), c.face) << StateName(c.state);
        button->setDown(false);
        Hover(false);
        button->clearFocus();
    }
}

// The real faces never put their mask colour on screen: magenta shows the
// black face, and the picture itself is drawn.
TEST_F(SkinButtonTest, NoMagentaOnScreen)
{
    UseBlackFaces();
    for (int id : {IDR_GIF_WEBSITE, IDR_GIF_CLOSE, IDR_GIF_FOLDER, IDR_GIF_DOWNLOAD}) {
        ASSERT_EQ(button->SetSkinBitmap(LoadGifResource(id), kMagenta), 0) << id;
        for (State state : {State::Normal, State::Hover, State::Pressed}) {
            const QImage shown = Show(state);
            EXPECT_EQ(CountColour(shown, kMagenta), 0) << id << " " << StateName(state);
            const QImage inside = shown.copy(3, 3, 22, 22);
            EXPECT_LT(CountColour(inside, Qt::black), 22 * 22 - 20) << id << " " << StateName(state);
            button->setDown(false);
            Hover(false);
        }
    }
}

// The face is centred (halves rounded toward zero, so a larger face starts
// outside the button) and moves one pixel right and down while pressed.
TEST_F(SkinButtonTest, FaceCentredAndShiftedWhilePressed)
{
    UseBlackFaces();
    const struct {
        const char* name;
        QSize buttonSize;
        QSize faceSize;
        QPoint marker;
        QPoint shown;
    } cases[] = {
        {"larger face", {28, 28}, {34, 34}, {16, 16}, {13, 13}},
        {"smaller face", {28, 28}, {21, 21}, {10, 10}, {13, 13}},
        {"odd difference", {28, 28}, {21, 21}, {4, 4}, {7, 7}},
        {"wide button", {40, 30}, {34, 34}, {16, 16}, {19, 14}},
    };
    for (const auto& c : cases) {
        button->resize(c.buttonSize);
        ASSERT_EQ(button->SetSkinBitmap(Marked(c.faceSize, c.marker), kMagenta), 0);
        for (bool pressed : {false, true}) {
            button->setDown(pressed);
            const QImage shown = button->grab().toImage();
            const QPoint want = c.shown + (pressed ? QPoint(1, 1) : QPoint(0, 0));
            EXPECT_EQ(CountColour(shown, Qt::green), 1) << c.name << " pressed " << pressed;
            EXPECT_EQ(shown.pixelColor(want), QColor(Qt::green)) << c.name << " pressed " << pressed;
        }
        button->setDown(false);
    }
}

// Pressing in the button shows it pressed; dragging out and releasing
// there restores it without a click.
TEST_F(SkinButtonTest, ReleaseOutsideRestoresTheFaceWithoutAClick)
{
    UseBlackFaces();
    ASSERT_EQ(button->SetSkinBitmap(Marked({34, 34}, {16, 16}), kMagenta), 0);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    Mouse(QEvent::MouseButtonPress, {14, 14}, Qt::LeftButton);
    EXPECT_EQ(button->grab().toImage().pixelColor(14, 14), QColor(Qt::green));
    Mouse(QEvent::MouseMove, {60, 60}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {60, 60}, Qt::NoButton);
    EXPECT_EQ(button->grab().toImage().pixelColor(13, 13), QColor(Qt::green));
    EXPECT_EQ(clicks.count(), 0);
}

// The button lights up while the mouse is over it, but not for a drag that
// began elsewhere; leaving or losing the focus ends the hover.
TEST_F(SkinButtonTest, HoverFollowsTheMouse)
{
    UseStateFaces();
    Mouse(QEvent::MouseMove, {5, 5}, Qt::LeftButton);
    EXPECT_FALSE(button->IsHovering());
    EXPECT_EQ(button->grab().toImage().pixelColor(14, 14), kNormalFace);

    Mouse(QEvent::MouseMove, {5, 5}, Qt::NoButton);
    EXPECT_TRUE(button->IsHovering());
    EXPECT_EQ(button->grab().toImage().pixelColor(14, 14), kHoverFace);
    Hover(false);
    EXPECT_FALSE(button->IsHovering());

    Hover(true);
    EXPECT_TRUE(button->IsHovering());
    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }, 5000));
    button->clearFocus();
    EXPECT_FALSE(button->IsHovering());
    EXPECT_EQ(button->grab().toImage().pixelColor(14, 14), kNormalFace);
}

// Over the button the cursor is the pointing hand with its hot spot on the
// finger tip; a missing cursor resource leaves the default one.
TEST_F(SkinButtonTest, HandCursorOverTheButton)
{
    button->SetHoverCursor(IDC_LINK_CURSOR);
    ASSERT_TRUE(button->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(button->cursor().hotSpot(), QPoint(5, 2));
    EXPECT_EQ(button->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(CursorResourcePath(IDC_LINK_CURSOR)).convertToFormat(QImage::Format_ARGB32));

    button->SetHoverCursor(9999);
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
}

// A double click is two clicks: the second press arrives as a double-click
// event and still presses the button.
TEST_F(SkinButtonTest, DoubleClickCountsAsTwoClicks)
{
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    Mouse(QEvent::MouseButtonPress, {14, 14}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {14, 14}, Qt::NoButton);
    Mouse(QEvent::MouseButtonDblClick, {14, 14}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {14, 14}, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 2);
}

// A new face replaces the old; a null one removes it.
TEST_F(SkinButtonTest, NullFaceRemovesThePicture)
{
    UseBlackFaces();
    ASSERT_EQ(button->SetSkinBitmap(Solid({34, 34}, QColor(10, 120, 10)), kMagenta), 0);
    EXPECT_EQ(button->SetSkinBitmap(QPixmap(), kMagenta), 0);
    const QImage shown = button->grab().toImage();
    EXPECT_EQ(CountColour(shown.copy(3, 3, 22, 22), Qt::black), 22 * 22);
    EXPECT_EQ(RingMismatch(shown, shown.rect()), QString());
}

// After a change of the system colours the faces take the system button
// colour again.
TEST_F(SkinButtonTest, SystemColourChangeResetsTheFaces)
{
    UseBlackFaces();
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(12, 34, 56));
    QApplication::setPalette(changed);
    // The window hears of the change through a posted event.
    const bool followed = QTest::qWaitFor(
        [&] { return button->grab().toImage().pixelColor(14, 14) == QColor(12, 34, 56); }, 5000);
    QApplication::setPalette(saved);
    EXPECT_TRUE(followed);
}

// Disabling a button hands the focus on to the next tab stop after it in its
// parent, wrapping around, wherever the focus was; to the parent when no
// other control takes it.
struct FocusCase {
    const char* name;
    const char* layout;  // 'e' edit box, 'b' the button, in tab order
    int focusedBefore;   // index into layout, -1: the parent
    int focusedAfter;
    friend void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }
};

class ButtonFocusTest : public ::testing::TestWithParam<FocusCase> {};

TEST_P(ButtonFocusTest, DisablingMovesTheFocusToTheNextTabStop)
{
    const FocusCase& c = GetParam();
    QWidget window;
    QWidget parent(&window);
    parent.setFocusPolicy(Qt::NoFocus);
    std::vector<QWidget*> controls;
    SkinButton* button = nullptr;
    for (const char* kind = c.layout; *kind; ++kind) {
        QWidget* control = nullptr;
        if (*kind == 'b')
            control = button = new SkinButton(&parent);
        else
            control = new QLineEdit(&parent);
        control->setGeometry(10, 10 + 30 * static_cast<int>(controls.size()), 100, 28);
        controls.push_back(control);
    }
    window.resize(200, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_NE(button, nullptr);

    QWidget* before = c.focusedBefore < 0 ? &parent : controls[static_cast<std::size_t>(c.focusedBefore)];
    before->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == before; }, 5000));

    button->setEnabled(false);
    QWidget* want = c.focusedAfter < 0 ? &parent : controls[static_cast<std::size_t>(c.focusedAfter)];
    EXPECT_EQ(QApplication::focusWidget(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ButtonFocusTest,
    ::testing::Values(FocusCase{"FocusInFirstEdit", "ebe", 0, 2},
                      FocusCase{"FocusOnTheButton", "ebe", 1, 2},
                      FocusCase{"LastStopWrapsToTheFirst", "eeb", 1, 0},
                      FocusCase{"ButtonHadTheFocusAndIsLast", "eeb", 2, 0},
                      FocusCase{"NoOtherStopGoesToTheParent", "b", 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
