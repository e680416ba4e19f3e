#include "case_names.h"
#include "place_decision.h"
#include "requested_sizes.h"
#include "size_decision.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

QT_BEGIN_NAMESPACE
void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << " x " << size.height();
}
void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << "(" << point.x() << ", " << point.y() << ")";
}
QT_END_NAMESPACE

namespace {

// The window system may answer the program's requests late, merged (the
// width of one with the height of another) or out of order, as Wine does on
// a busy machine: none of that is someone else sizing the window. A size that answers
// no request in flight is, even one the program asked for long ago, and so
// is a refusal that keeps the size a request was made at, unless that size
// is an answered request's, which a window system may repeat. A report that
// takes back an answered request, as Wine's does, is asked again.
enum Kind { Request, Answer, Foreign, TakenBack };
struct Step {
    Kind kind;
    QSize size;
    QSize from = {};
};
struct Reports {
    const char* name;
    QList<Step> steps;
};
const QSize a(266, 100), b(266, 130), c(266, 160), d(266, 190);
const Reports reports[] = {
    {"in order", {{Request, a}, {Answer, a}, {Request, b}, {Answer, b}}},
    {"rapid requests answered out of order and late",
     {{Request, a},
      {Request, b},
      {Request, c},
      {Request, d},
      {Answer, d},
      {Answer, b},
      {Answer, a},
      {Answer, d}}},
    {"merged", {{Request, QSize(200, 100)}, {Request, b}, {Answer, QSize(266, 100)}, {Answer, b}}},
    {"the answered size repeated after the next request",
     {{Request, a}, {Answer, a}, {Request, b}, {Answer, a}, {Answer, b}}},
    {"the same when the answered request was not the oldest in flight",
     {{Request, a}, {Request, b}, {Answer, b}, {Request, c, b}, {Answer, b}, {Answer, c}}},
    {"rounded by a pixel", {{Request, a}, {Answer, QSize(267, 99)}}},
    {"a hand resize", {{Request, a}, {Answer, a}, {Foreign, QSize(466, 250)}}},
    {"a taller tile, as wide as the window",
     {{Request, a}, {Answer, a}, {Request, b}, {Answer, b}, {Foreign, QSize(266, 400)}}},
    {"a tile kept: the size the request was made at",
     {{Request, QSize(566, 400), QSize(566, 250)}, {Foreign, QSize(566, 250)}}},
    {"the size a request was made at, answered before: a repeat of that answer",
     {{Request, a}, {Answer, a}, {Request, b, a}, {Answer, a}}},
    {"an old size, set again by someone else",
     {{Request, a},
      {Answer, a},
      {Request, b},
      {Answer, b},
      {Request, c},
      {Answer, c},
      {Foreign, a}}},
    {"an answered request taken back to the height it was made at, asked again",
     {{Request, QSize(241, 119), QSize(95, 99)},
      {Answer, QSize(241, 119)},
      {TakenBack, QSize(241, 99)},
      {Request, QSize(241, 119), QSize(241, 99)},
      {Answer, QSize(241, 119)},
      {Foreign, QSize(241, 99)}}},
};

class RequestedSizes : public testing::TestWithParam<Reports> {};

TEST_P(RequestedSizes, TellTheProgramsOwnSizesFromOthers)
{
    ::RequestedSizes requests; // the program's, not this fixture
    int number = 0;
    for (const Step& step : GetParam().steps) {
        ++number;
        if (step.kind == Request) {
            requests.noteRequest(step.size, step.from);
            continue;
        }
        const std::string report =
            "step " + std::to_string(number) + ", a report of " + testing::PrintToString(step.size);
        const bool takenBack = requests.takesBackNewestAnswer(step.size);
        EXPECT_EQ(takenBack, step.kind == TakenBack) << report;
        if (!takenBack) {
            EXPECT_EQ(requests.noteReport(step.size), step.kind == Answer) << report;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, RequestedSizes, testing::ValuesIn(reports), byRowName);

// Each row is a window system's situation that once went wrong, or that a
// window system brings: a window on a 1280x1024 screen whose frame adds 4 px
// in width and 30 px in height, 106 px tall without fields and 266 px wide,
// with or without the scroll bar, which the fields' margin holds. The room its frame may take is
// the screen's height, or half of it on Wayland, where a window cannot move itself up.
struct Situation {
    QSize size = {};
    int columnHeight;
    bool sizedByOthers = false;
    Qt::WindowStates states = {};
    int roundingSlack = 0;
    bool fractionalScale = false;
    QSize available = {1280, 1024};
    int room = 1024;
};
struct SizeCase {
    const char* name;
    Situation window;
    std::optional<QSize> expected;
};

WindowFacts factsOf(const Situation& s)
{
    return WindowFacts{.states = s.states,
                       .sizedByOthers = s.sizedByOthers,
                       .size = s.size,
                       .frame = s.size + QSize(4, 30),
                       .available = s.available,
                       .room = s.room,
                       .restHeight = 106,
                       .columnHeight = s.columnHeight,
                       .width = 266,
                       .roundingSlack = s.roundingSlack,
                       .fractionalScale = s.fractionalScale};
}

std::optional<QSize> asks(QSize size)
{
    return size;
}
constexpr std::nullopt_t keeps = std::nullopt;

constexpr int halfTheScreen = 512;

// Situations that several rows share, each row changing one thing in them;
// those without a size have the window at the size each row gives (at()).
const Situation oneFieldToShow = {.size = {266, 106}, .columnHeight = 136};
const Situation atItsNaturalSize = {.size = {266, 136}, .columnHeight = 136};
const Situation tallerThanTheScreen = {.size = {266, 900}, .columnHeight = 1200};
const Situation twoFieldsSizedByOthers = {.columnHeight = 166, .sizedByOthers = true};
const Situation sixFieldsSizedByOthers = {.columnHeight = 600, .sizedByOthers = true};
const Situation waylandSizedByHand = {
    .columnHeight = 800, .sizedByOthers = true, .room = halfTheScreen};

Situation sizedByOthers(Situation s)
{
    s.sizedByOthers = true;
    return s;
}
Situation roundingDownAPixel(Situation s)
{
    s.roundingSlack = 1;
    return s;
}
Situation atAFractionalScale(Situation s)
{
    s.fractionalScale = true;
    return s;
}
Situation at(QSize size, Situation s)
{
    s.size = size;
    return s;
}

const SizeCase sizeCases[] = {
    {"untouched: the whole column", oneFieldToShow, asks({266, 136})},
    {"untouched at its natural size: nothing to ask", atItsNaturalSize, keeps},
    {"a column taller than the screen: the room less the frame, scrolling", tallerThanTheScreen,
     asks({266, 994})},
    {"the same at a fractional scale: a pixel less, or the frame passes the screen",
     atAFractionalScale(tallerThanTheScreen), asks({266, 993})},
    {"X rounding down at 150 %: a pixel more", roundingDownAPixel(oneFieldToShow),
     asks({266, 137})},
    {"X rounding down at 150 %: a pixel short of the request is at it",
     roundingDownAPixel(atItsNaturalSize), keeps},
    {"a 4-px widen: keeps its width and grows a field", at({270, 136}, twoFieldsSizedByOthers),
     asks({270, 166})},
    {"a restore narrower and shorter than its column: as wide as the fields, all in view",
     at({200, 106}, twoFieldsSizedByOthers), asks({266, 166})},
    {"a KDE answer in two steps, the old height first: grows to show the field",
     sizedByOthers(oneFieldToShow), asks({266, 136})},
    {"a hand resize larger than the column: never shrinks", at({400, 600}, twoFieldsSizedByOthers),
     keeps},
    {"a half-screen snap: keeps its size, and the fields scroll",
     {.size = {636, 994}, .columnHeight = 1200, .sizedByOthers = true},
     keeps},
    {"sway's tile, short of the screen's width by its gaps: keeps its size",
     at({1256, 500}, sixFieldsSizedByOthers), keeps},
    {"a floating window a little wider than that shortfall allows: grows",
     at({1211, 500}, sixFieldsSizedByOthers), asks({1211, 600})},
    {"maximised: the size it is given",
     {.size = {1276, 994}, .columnHeight = 200, .states = Qt::WindowMaximized},
     keeps},
    {"full screen and shorter than its column: the fields scroll",
     {.size = {1280, 1024},
      .columnHeight = 1200,
      .sizedByOthers = true,
      .states = Qt::WindowFullScreen},
     keeps},
    {"no screen left after the last monitor is unplugged: the whole column",
     {.size = {266, 106}, .columnHeight = 2000, .available = QSize()},
     asks({266, 2000})},
    {"Wayland, a column shorter than half the screen: the whole column",
     {.size = {266, 106}, .columnHeight = 400, .room = halfTheScreen},
     asks({266, 400})},
    {"Wayland, a column taller than half the screen: half the screen less the frame, scrolling",
     {.size = {266, 400}, .columnHeight = 600, .room = halfTheScreen},
     asks({266, 482})},
    {"Wayland, made taller than half the screen by hand: keeps its height, scrolling",
     at({266, 700}, waylandSizedByHand), keeps},
    {"Wayland, made shorter by hand: half the screen less the frame again",
     at({266, 200}, waylandSizedByHand), asks({266, 482})},
};

class WindowSize : public testing::TestWithParam<SizeCase> {};

TEST_P(WindowSize, FollowsTheColumnUnlessSomeoneElseSizedTheWindow)
{
    EXPECT_EQ(chooseWindowSize(factsOf(GetParam().window)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Situations, WindowSize, testing::ValuesIn(sizeCases), byRowName);

// Each row is a press's resize of a window whose frame is 99 x 129 at
// (400, 300) on a 1280x1024 screen, unless the row says otherwise; the
// first press widens it to 245 x 151, as "New Password" moves 73 px to the
// right of a click that made it.
struct PlaceCase {
    const char* name;
    PlaceFacts window;
    std::optional<QPoint> expected;
};

const QRect screen(0, 0, 1280, 1024);
const QSize widened(245, 151);

PlaceFacts framed(QRect frame, QSize grown, QRect available = screen)
{
    return {.mayPlace = true, .frame = frame, .grownFrame = grown, .available = available};
}
PlaceFacts atAFractionalScale(PlaceFacts facts)
{
    facts.fractionalScale = true;
    return facts;
}
PlaceFacts placedByTheWindowSystem(PlaceFacts facts)
{
    facts.mayPlace = false;
    return facts;
}

const PlaceFacts firstPress = framed({400, 300, 99, 129}, widened);

const PlaceCase placeCases[] = {
    {"widened: half the growth to the left, so the button stays under the pointer", firstPress,
     QPoint(327, 300)},
    {"widened by an odd number of pixels: the centre within half a pixel",
     framed({400, 300, 99, 129}, {246, 151}), QPoint(327, 300)},
    {"narrowed: half the loss to the right", framed({327, 300, 245, 151}, {99, 151}),
     QPoint(400, 300)},
    {"only taller: stays", framed({327, 300, 245, 151}, {245, 173}), std::nullopt},
    {"at the screen's left edge: grows to the right", framed({0, 300, 99, 129}, widened),
     std::nullopt},
    {"near the left edge: as far left as the edge", framed({30, 300, 99, 129}, widened),
     QPoint(0, 300)},
    {"at the right edge: grows to the left", framed({1181, 300, 99, 129}, widened),
     QPoint(1035, 300)},
    {"partly past the left edge, as the user put it: no further",
     framed({-20, 300, 99, 129}, widened), std::nullopt},
    {"partly past the right edge: keeps its right edge", framed({1250, 300, 99, 129}, widened),
     QPoint(1104, 300)},
    {"on a second screen to the right: its left edge is that screen's",
     framed({1300, 300, 99, 129}, widened, {1280, 0, 1280, 1024}), QPoint(1280, 300)},
    {"grown past the bottom: moves up, as much as it grew past",
     framed({327, 900, 245, 124}, {245, 154}), QPoint(327, 870)},
    {"widened and grown past the bottom: left and up in one", framed({400, 890, 99, 129}, widened),
     QPoint(327, 873)},
    {"taller than the screen: its top at the screen's top",
     framed({327, 100, 245, 900}, {245, 1100}), QPoint(327, 0)},
    {"below a panel at the top of the screen: its top stays below the panel",
     framed({327, 40, 245, 900}, {245, 1000}, {0, 32, 1280, 992}), QPoint(327, 32)},
    {"at a fractional scale: a pixel more kept off the bottom, as sizes round",
     atAFractionalScale(framed({327, 870, 245, 124}, {245, 154})), QPoint(327, 869)},
    {"on Wayland, or not shown yet: the window system places it",
     placedByTheWindowSystem(firstPress), std::nullopt},
    {"no screen left after the last monitor is unplugged: stays",
     framed({400, 300, 99, 129}, widened, QRect()), std::nullopt},
};

class WindowPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(WindowPlace, KeepsItsCentreAndTheScreen)
{
    EXPECT_EQ(choosePlace(GetParam().window), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Presses, WindowPlace, testing::ValuesIn(placeCases), byRowName);

} // namespace
