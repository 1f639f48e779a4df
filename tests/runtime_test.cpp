/*
 * Tests the runtime layer against a headless provider: checked 16-bit arithmetic, raster-operation
 * blits, picture boxes, timers, form lifetime, focus, key state, random numbers, paths and text
 * conversions. World builds a runtime whose two forms, "a" and "b", both come from probeDesign.
 * Each form is a Probe whose timer counts its firings and then calls whatever callback the test
 * puts in onTick. A test starts the runtime, then drives time with the provider's advance or the
 * runtime's fireDueTimers, and inspects the forms, the timer deadlines and the errors the provider
 * collected.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/api.h"
#include "platform/files.h"
#include "platform/headless/headless.h"

using namespace platform;

namespace {

// A small form of our own to hold the runtime to its word.
FormDesign probeDesign(const std::string& name) {
  // Sizes are given in twips and multiplied by kTwipsPerPixel, so the client area is 100 x 60
  // pixels.
  FormDesign d;
  d.name = name;
  d.clientWidth = 100 * kTwipsPerPixel;
  d.clientHeight = 60 * kTwipsPerPixel;
  // The 10 here is in milliseconds: the timer tests expect its first deadline at 10000
  // microseconds.
  ControlDesign t = at(ControlKind::kTimer, "tick", -1, 0, 0, 0, 0);
  t.interval = 10;
  // 22 x 12 pixels with a flat border; the PictureBox test expects a drawable area of 20 x 10, one
  // pixel less on each side.
  ControlDesign box =
      at(ControlKind::kPictureBox, "box", -1, 0, 0, 22 * kTwipsPerPixel, 12 * kTwipsPerPixel);
  box.border = Border::kFlat;
  // The two buttons share the name "b" and differ by index (0 and 1). Their tab indexes (2 and 0),
  // with the hidden text box at 1 between them, are what the focus test relies on.
  ControlDesign b1 = at(ControlKind::kCommandButton, "b", 0, 0, 0, 300, 300);
  b1.tabIndex = 2;
  ControlDesign hidden = at(ControlKind::kTextBox, "t", -1, 0, 0, 300, 300);
  hidden.tabIndex = 1;
  hidden.visible = false;
  ControlDesign b0 = at(ControlKind::kCommandButton, "b", 1, 0, 0, 300, 300);
  b0.tabIndex = 0;
  d.controls = {t, box, b1, hidden, b0};
  return d;
}

// A form that records what the runtime does to it: timer firings in ticks, unload events in
// unloads. onTick lets each test run its own code inside the timer handler.
class Probe : public Form {
 public:
  Probe(Runtime& rt, const FormDesign& d) : Form(rt, d) {}
  std::function<void(Probe&)> onTick;
  int ticks = 0;
  int unloads = 0;
  void Form_Unload() override { ++unloads; }

 protected:
  // ticks is counted before onTick runs, so it also counts a firing whose callback throws or
  // unloads the form.
  void bindEvents() override {
    ctl<Timer>("tick").onTimer = [this] {
      ++ticks;
      if (onTick) onTick(*this);
    };
  }
};

// The form factories capture this and read a and b each time a form is built, so a World must stay
// where it was made. rt is declared last, so it is destroyed before the provider and the designs
// it uses.
struct World {
  headless::HeadlessProvider hp;
  FormDesign a = probeDesign("a"), b = probeDesign("b");
  std::unique_ptr<Runtime> rt;
  World() {
    Project p;
    p.startupForm = "a";
    p.forms["a"] = [this](Runtime& r) { return std::make_unique<Probe>(r, a); };
    p.forms["b"] = [this](Runtime& r) { return std::make_unique<Probe>(r, b); };
    rt = std::make_unique<Runtime>(hp, std::move(p));
  }
  // The static_cast holds because both factories make Probes.
  Probe& form(const char* n) { return static_cast<Probe&>(rt->form(n)); }
};

// Overflow must raise err::kOverflow rather than wrap. The lambda returns true only for that error
// number; any other result counts as no overflow.
TEST(I16, OverflowIsARuntimeErrorNotAWrap) {
  EXPECT_EQ((I16(32766) + 1).value(), 32767);
  EXPECT_EQ((I16(-32767) - 1).value(), -32768);
  auto overflows = [](auto f) {
    try {
      f();
    } catch (const RuntimeError& e) {
      return e.number() == err::kOverflow;
    }
    return false;
  };
  EXPECT_TRUE(overflows([] { return I16(32767) + 1; }));
  EXPECT_TRUE(overflows([] { return I16(-32768) - 1; }));
  EXPECT_TRUE(overflows([] { return I16(200) * 200; }));
  EXPECT_TRUE(overflows([] { return I16(40000); }));
  // Rounded half to even, 32767.5 becomes 32768, which is out of range. NaN has no integer value
  // and is refused too.
  EXPECT_TRUE(overflows([] { return I16::fromFloat(32767.5); }));
  EXPECT_TRUE(overflows([] { return I16::fromFloat(std::nan("")); }));
  // Conversions round to the nearest, halves to even.
  EXPECT_EQ(I16::fromFloat(624.0f).value(), 624);
  EXPECT_EQ(I16::fromFloat(2.5).value(), 2);
  EXPECT_EQ(I16::fromFloat(3.5).value(), 4);
  // -32768.4 rounds back into range, so it is accepted.
  EXPECT_EQ(I16::fromFloat(-32768.4).value(), -32768);
}

// kMergePaint is checked as dest OR NOT src, and kSrcAnd as dest AND src. Each is tried in two
// pixel layouts, so a channel mixed up by the layout would show.
TEST(Blit, RasterOperationsCombineEveryChannelBit) {
  // In the usual screen layout and in one with the channels the other way round.
  for (PixelFormat f : {PixelFormat{}, PixelFormat{0, 8, 16}}) {
    Bitmap destRgb(2, 1, {0x12, 0xF0, 0x0F});
    destRgb.set(1, 0, {200, 100, 50});
    Bitmap srcRgb(2, 1, {0x0F, 0x0F, 0xFF});
    srcRgb.set(1, 0, {255, 255, 255});
    const NativeImage dest = NativeImage::from(destRgb, f), src = NativeImage::from(srcRgb, f);
    NativeImage merge = dest;
    blit(merge, src, 0, 0, RasterOp::kMergePaint);
    // NOT of the source (0x0F, 0x0F, 0xFF) is (0xF0, 0xF0, 0x00). ORing that into the destination
    // gives the expected channels.
    EXPECT_EQ(merge.at(0, 0), (Rgb{0x12 | 0xF0, 0xF0 | 0xF0, 0x0F | 0x00}));
    EXPECT_EQ(merge.at(1, 0), (Rgb{200, 100, 50}));     // OR with NOT white changes nothing
    // NOT also sets the bits outside the three channels; the result must keep them cleared.
    EXPECT_EQ(merge.pixels[0] & ~f.channelMask(), 0u);  // the spare byte stays clear
    NativeImage andImg = dest;
    blit(andImg, src, 0, 0, RasterOp::kSrcAnd);
    EXPECT_EQ(andImg.at(0, 0), (Rgb{0x12 & 0x0F, 0xF0 & 0x0F, 0x0F}));
    EXPECT_EQ(andImg.at(1, 0), (Rgb{200, 100, 50}));  // AND with white changes nothing
  }
}

// An 8 x 8 black sprite is ANDed into a 40 x 20 background at each corner and just outside each
// edge.
TEST(Blit, ClipsAtEveryEdgeWithoutWrapping) {
  const Rgb bg{10, 20, 30};
  const PixelFormat f;
  NativeImage sprite(8, 8, f, {0, 0, 0});
  struct Case {
    int x, y;
    int expectBlack;
  } cases[] = {{-4, -4, 16}, {36, -4, 16}, {-4, 16, 16}, {36, 16, 16},
               {-8, 0, 0},   {40, 0, 0},   {0, 20, 0}};
  for (const Case& c : cases) {
    NativeImage dest(40, 20, f, bg);
    blit(dest, sprite, c.x, c.y, RasterOp::kSrcAnd);
    int black = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) black += dest.at(x, y) == Rgb{0, 0, 0};
    EXPECT_EQ(black, c.expectBlack) << c.x << "," << c.y;
    // If clipping wrapped around instead of cutting, the opposite corners would turn black. Only
    // (0..3, 0..3) may change.
    if (c.x == -4 && c.y == -4) {
      EXPECT_EQ(dest.at(39, 19), bg);
      EXPECT_EQ(dest.at(39, 0), bg);
      EXPECT_EQ(dest.at(0, 19), bg);
      EXPECT_EQ(dest.at(3, 3), (Rgb{0, 0, 0}));
      EXPECT_EQ(dest.at(4, 3), bg);
    }
  }
}

// The picture is held by reference, not copied. Painting changes only the box's own image, and
// setting a picture again rebuilds that image from it.
TEST(PictureBox, SharesPicturesAndResetsItsImageWhenGivenOne) {
  World w;
  ASSERT_TRUE(w.rt->start());
  auto& box = w.form("a").ctl<PictureBox>("box");
  EXPECT_EQ(box.ScaleWidth(), 20.0f);
  EXPECT_EQ(box.ScaleHeight(), 10.0f);
  Picture bg = Picture::of(Bitmap(20, 10, {1, 2, 3}));
  box.setPicture(bg);
  EXPECT_TRUE(box.GetPicture() == bg);  // the same object, not a copy
  box.PaintPicture(Picture::of(Bitmap(2, 2, {0, 0, 0})), 1, 1,
                   static_cast<int32_t>(RasterOp::kSrcAnd));
  EXPECT_EQ(box.image().at(1, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(bg.bitmap()->at(1, 1), (Rgb{1, 2, 3}));  // pictures never change
  box.setPicture(bg);
  EXPECT_EQ(box.image().at(1, 1), (Rgb{1, 2, 3}));
  // 12345 is not one of the raster operations, so painting with it is a runtime error.
  EXPECT_THROW(box.PaintPicture(bg, 0, 0, 12345), RuntimeError);
}

// Setting the interval to 0 inside the handler stops the timer, but the rest of the handler still
// runs. At 10 ms again, 35 ms of advance gives firings at 10, 20 and 30 ms: ticks goes from 1 to
// 4.
TEST(Timers, StoppedInsideItsOwnHandlerRunsToItsEndAndFiresNoMore) {
  World w;
  ASSERT_TRUE(w.rt->start());
  Probe& a = w.form("a");
  bool reachedEnd = false;
  a.onTick = [&](Probe& f) {
    f.ctl<Timer>("tick").setInterval(0);
    reachedEnd = true;
  };
  w.hp.advance(*w.rt, 100);
  EXPECT_EQ(a.ticks, 1);
  EXPECT_TRUE(reachedEnd);
  a.onTick = nullptr;
  a.ctl<Timer>("tick").setInterval(10);
  w.hp.advance(*w.rt, 35);
  EXPECT_EQ(a.ticks, 4);
}

// Deadlines lie on a fixed grid of the interval from the start. A timer that is due late fires
// once and then moves to the next grid point after the current time, not to now plus the interval.
TEST(Timers, DeadlinesAreAbsoluteAndALateTimerFiresOnce) {
  World w;
  ASSERT_TRUE(w.rt->start());
  Probe& a = w.form("a");
  Timer& t = a.ctl<Timer>("tick");
  EXPECT_EQ(t.deadlineUs, 10000);
  // A stall of 95 ms: one firing, then back on the 10 ms grid.
  w.rt->fireDueTimers(95000);
  EXPECT_EQ(a.ticks, 1);
  // 95 ms late in total: one firing, and the next grid point is 100 ms.
  EXPECT_EQ(t.deadlineUs, 100000);
  w.rt->fireDueTimers(100400);  // fired 0.4 ms late: the next deadline does not move
  EXPECT_EQ(t.deadlineUs, 110000);
  EXPECT_EQ(a.ticks, 2);
}

// A key poll fires on its grid while the keys change and sleeps, with no deadline to wake the
// loop for, while they stay as it last saw them; unless the keys are read once per pass, when
// only waking for it can show a change.
TEST(Timers, AKeyPollSleepsUntilAKeyChangesAndWakesOnItsOwnGrid) {
  World w;
  ASSERT_TRUE(w.rt->start());
  Probe& a = w.form("a");
  Timer& t = a.ctl<Timer>("tick");
  t.pollsKeysOnly = true;
  std::vector<int64_t> firedAt;
  a.onTick = [&](Probe&) { firedAt.push_back(w.hp.nowUs()); };
  w.hp.advance(*w.rt, 95);
  EXPECT_EQ(firedAt, (std::vector<int64_t>{10000}));
  EXPECT_FALSE(w.rt->nextDeadline());

  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a key going down", [&] { w.rt->keys().setHeld(VK_SPACE, true); }},
      {"the key coming up", [&] { w.rt->keys().setHeld(VK_SPACE, false); }},
      {"presses forgotten", [&] { w.rt->keys().forgetPresses(); }},
  };
  // Each change is made at 95000 + k·100000 µs and fires at the next grid point, 5 ms later. Each
  // advance of 100 ms moves the change time on by 100000.
  int64_t at = 95000;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    firedAt.clear();
    c.change();
    w.hp.advance(*w.rt, 100);
    EXPECT_EQ(firedAt, (std::vector<int64_t>{at + 5000}));  // the next point on its grid
    at += 100000;
  }
  // A key already up or down, set so again, is no change.
  firedAt.clear();
  w.rt->keys().setHeld(VK_SPACE, false);
  w.hp.advance(*w.rt, 100);
  EXPECT_TRUE(firedAt.empty());

  // Keys read once per pass: the poll keeps its schedule.
  w.rt->setKeysArriveAsEvents(false);
  // When keys are not events, the timer fires at every grid point again: 30 ms gives three
  // firings.
  w.hp.advance(*w.rt, 30);
  EXPECT_EQ(firedAt.size(), 3u);
  // Restarting it makes its next firing due whatever the keys.
  w.rt->setKeysArriveAsEvents(true);
  // setInterval restarts the timer, so it fires once even though no key changed. It then sleeps
  // for the rest of the 100 ms.
  t.setInterval(10);
  firedAt.clear();
  w.hp.advance(*w.rt, 100);
  EXPECT_EQ(firedAt.size(), 1u);
}

// b is shown before a unloads, so a is not the last form and the program keeps running. When b
// later unloads itself from its own timer, it is the last form and the program ends with status 0.
TEST(Forms, UnloadInsideOwnTimerHandlerDefersDestruction) {
  World w;
  ASSERT_TRUE(w.rt->start());
  Probe& a = w.form("a");
  bool touchedAfterUnload = false;
  a.onTick = [&](Probe& f) {
    Timer& t = f.ctl<Timer>("tick");
    w.form("b").Show();
    f.Unload();
    // The controls are still alive until the handler returns.
    touchedAfterUnload = t.Interval() == 10;
  };
  w.hp.advance(*w.rt, 10);
  EXPECT_TRUE(touchedAfterUnload);
  EXPECT_FALSE(a.loaded());
  EXPECT_EQ(a.unloads, 1);
  EXPECT_TRUE(w.form("b").loaded());
  EXPECT_FALSE(w.rt->ended());
  w.form("b").onTick = [](Probe& f) { f.Unload(); };
  w.hp.advance(*w.rt, 10);
  EXPECT_TRUE(w.rt->ended());
  EXPECT_EQ(w.rt->exitStatus(), 0);
}

// a's Unload is called from a handler dispatched inside a's own timer handler. a's controls must
// outlive that nested call until the outer handler returns.
TEST(Forms, UnloadOfAFormWhoseHandlerIsFurtherUpTheStack) {
  World w;
  ASSERT_TRUE(w.rt->start());
  Probe& a = w.form("a");
  // a's handler shows b; b's own work unloads a while a's handler is still running.
  int intervalAfterUnload = -1;
  a.onTick = [&](Probe& f) {
    Timer& t = f.ctl<Timer>("tick");
    Probe& b = w.form("b");
    b.Show();
    b.ctl<CommandButton>("b", 0).onClick = [&] { f.Unload(); };
    w.rt->dispatch(b.ctl<CommandButton>("b", 0).onClick);
    intervalAfterUnload = t.Interval();  // not freed while a's handler runs
  };
  w.hp.advance(*w.rt, 10);
  EXPECT_EQ(intervalAfterUnload, 10);
  EXPECT_FALSE(a.loaded());
  // An unloaded form has no controls, so looking one up is a runtime error.
  EXPECT_THROW(a.control("tick"), RuntimeError);
  // Showing again builds it afresh from its design.
  a.onTick = nullptr;
  w.rt->dispatch([&] { a.Show(); });
  EXPECT_EQ(a.ctl<Timer>("tick").Interval(), 10);
}

TEST(Forms, RuntimeErrorInAHandlerEndsTheProgramAndIsReported) {
  World w;
  ASSERT_TRUE(w.rt->start());
  // There is no button "b" with index 7. The lookup raises a subscript error, which ends the run
  // with status 1 and is reported exactly once.
  w.form("a").onTick = [](Probe& f) { f.ctl<CommandButton>("b", 7); };
  w.hp.advance(*w.rt, 10);
  EXPECT_TRUE(w.rt->ended());
  EXPECT_EQ(w.rt->exitStatus(), 1);
  ASSERT_EQ(w.hp.errors.size(), 1u);
  EXPECT_EQ(w.hp.errors[0].number(), err::kSubscript);
}

// Focus starts at tab index 0, which is b(1). Only two controls can take focus, because the text
// box at tab index 1 is hidden. Either direction therefore alternates between b(1) and b(0).
TEST(Forms, FocusFollowsTabOrderSkippingHiddenControls) {
  World w;
  ASSERT_TRUE(w.rt->start());
  Probe& a = w.form("a");
  EXPECT_EQ(a.focused(), &a.control("b", 1));
  a.moveFocus(false);
  EXPECT_EQ(a.focused(), &a.control("b", 0));
  a.moveFocus(false);
  EXPECT_EQ(a.focused(), &a.control("b", 1));
  a.moveFocus(true);
  EXPECT_EQ(a.focused(), &a.control("b", 0));
}

// Unloading the only loaded form ends the program. It runs Form_Unload once and removes the
// provider's window. The Probe object is still reachable through form() afterwards.
TEST(Forms, ClosingTheLastFormEndsTheProgram) {
  World w;
  ASSERT_TRUE(w.rt->start());
  EXPECT_TRUE(w.hp.window("a"));
  w.rt->dispatch([&] { w.form("a").Unload(); });
  EXPECT_TRUE(w.rt->ended());
  EXPECT_EQ(w.form("a").unloads, 1);
  EXPECT_FALSE(w.hp.window("a"));
}

// query reports a key as down while it is held, or once if it was pressed and released since the
// last query. Codes outside the key table read as 0.
TEST(Keys, HeldOrPressedSinceTheLastQuery) {
  KeyState k;
  EXPECT_EQ(k.query(VK_UP), 0);
  k.setHeld(VK_UP, true);
  EXPECT_NE(k.query(VK_UP), 0);
  EXPECT_NE(k.query(VK_UP), 0);  // still held
  k.setHeld(VK_UP, false);
  EXPECT_EQ(k.query(VK_UP), 0);
  k.setHeld(VK_SPACE, true);
  k.setHeld(VK_SPACE, false);  // a tap between two queries still counts once
  EXPECT_NE(k.query(VK_SPACE), 0);
  EXPECT_EQ(k.query(VK_SPACE), 0);
  EXPECT_EQ(k.query(-1), 0);
  EXPECT_EQ(k.query(999), 0);
}

// Reseeding with the same value before every draw must not repeat the values. At least 4900 of
// 5000 draws must differ, and each tenth of [0, 1) must get more than 350 of the 500 it would get
// on average.
TEST(Random, ReseedingBeforeEveryDrawStillGivesIndependentDraws) {
  ClockRandom r;
  std::set<float> seen;
  int deciles[10] = {};
  for (int i = 0; i < 5000; ++i) {
    r.mix(42);  // the same clock reading every time
    float v = r.rnd();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    seen.insert(v);
    ++deciles[static_cast<int>(v * 10)];
  }
  EXPECT_GT(seen.size(), 4900u);
  for (int d : deciles) EXPECT_GT(d, 350);
  // And through the runtime's own re-seed from the clock.
  std::set<float> viaClock;
  for (int i = 0; i < 1000; ++i) {
    r.randomize();
    viaClock.insert(r.rnd());
  }
  EXPECT_GT(viaClock.size(), 990u);
}

// nativePath turns either separator into the platform's own. executableFolder gives a folder
// without a trailing separator in which the test binary itself is found.
TEST(Files, GamePathsUseTheNativeSeparatorAndTheProgramFolder) {
#ifdef _WIN32
  EXPECT_EQ(nativePath("C:\\Games\\morofin\\data\\e.dat"), "C:\\Games\\morofin\\data\\e.dat");
  EXPECT_EQ(nativePath("C:\\a b/c\\sound\\bgm_n.mid"), "C:\\a b\\c\\sound\\bgm_n.mid");
  const std::string program = "morofin_tests.exe";
#elif defined(__EMSCRIPTEN__)
  EXPECT_EQ(nativePath("/opt/morofin\\data\\e.dat"), "/opt/morofin/data/e.dat");
  const std::string program = "morofin_tests.js";
#else
  EXPECT_EQ(nativePath("/opt/morofin\\data\\e.dat"), "/opt/morofin/data/e.dat");
  EXPECT_EQ(nativePath("/a b/c\\sound\\bgm_n.mid"), "/a b/c/sound/bgm_n.mid");
  const std::string program = "morofin_tests";
#endif
  std::string exe = executableFolder();
  EXPECT_FALSE(exe.empty());
  EXPECT_NE(exe.back(), '/');
  EXPECT_NE(exe.back(), '\\');
  EXPECT_TRUE(std::filesystem::exists(exe + "/" + program));
}

// Val reads a leading sign and gives 0 for text that is not a number. Str prints I16 values
// without padding.
TEST(Api, TextAndNumberConversions) {
  EXPECT_EQ(Val("91"), 91);
  EXPECT_EQ(Val("+1"), 1);
  EXPECT_EQ(Val("-2"), -2);
  EXPECT_EQ(Val("0"), 0);
  EXPECT_EQ(Val("x"), 0);
  EXPECT_EQ(Floor(-2.0), -2);
  EXPECT_EQ(Str(I16(-7)), "-7");
  EXPECT_EQ(Str(I16(105)), "105");
}

}  // namespace
