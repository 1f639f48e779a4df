/*
 * Reads the game's state from window captures and plays it as a person would. Each capture is a
 * row-major Rgb vector; pixel tests, a digit reader and a flood fill turn it into the clock, the
 * scores, the overlay texts and the creatures' positions. Chaser remembers whether each arrow key
 * is down, so it sends a key event only when that changes. chaseToTheEnd repeats capture, steer
 * and a short sleep until the game-over text shows or time runs out. The RealWindow fixture starts
 * the program, waits for the title's first frame and clicks through to the game, expecting each
 * step.
 */
#include "tests/os/linux/x11/screen.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <queue>
#include <string>
#include <thread>

namespace xdriver {

Shot shoot(Desk& d, Window w) {
  Shot s;
  // grab sets s.w and s.h through its reference arguments; when the capture fails, px comes back
  // empty while w and h still hold the window's size.
  s.px = d.grab(w, s.w, s.h);
  return s;
}

bool near(Rgb a, Rgb b) {
  // Each channel must differ by less than 8: (121,250,255) is near (128,255,255), but
  // (120,255,255) is not, since 8 is not less than 8.
  return std::abs(a.r - b.r) < 8 && std::abs(a.g - b.g) < 8 && std::abs(a.b - b.b) < 8;
}

int differing(const Shot& a, const Shot& b) {
  // Looks of different sizes count as wholly different: a 640x480 look against an empty one gives
  // 307200.
  if (a.w != b.w || a.h != b.h || a.px.size() != b.px.size())
    return static_cast<int>(std::max(a.px.size(), b.px.size()));
  int n = 0;
  for (size_t i = 0; i < a.px.size(); ++i) n += !near(a.px[i], b.px[i]);
  return n;
}

int digitAt(const Shot& s, int x0, int y0) {
  static const char* glyphs[10] = {"111101101101111", "110010010010010", "111001111100111",
                                   "111001111001111", "101101101111001", "111100111001111",
                                   "111100111101111", "111101001001001", "111101111101111",
                                   "111101111001111"};
  std::string bits;
  // Samples the centre of each 10 px block, row by row from the top, so the bottom-right block is
  // read at (x0+25, y0+45); a red pixel makes a '1'.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c)
      bits += near(s.at(x0 + 5 + 10 * c, y0 + 5 + 10 * r), {255, 0, 0}) ? '1' : '0';
  // Only an exact match of all 15 blocks gives a digit; one misread block gives -1.
  for (int d = 0; d < 10; ++d)
    if (bits == glyphs[d]) return d;
  return -1;
}

int number(const Shot& s, int x0, int y0) {
  // A -1 is not rejected here: an unreadable first digit before a 3 gives -7.
  return digitAt(s, x0, y0) * 10 + digitAt(s, x0 + 32, y0);
}

std::vector<Patch> patches(const Shot& s) {
  std::vector<int> seen(static_cast<size_t>(s.w) * s.h, 0);
  std::vector<Patch> out;
  for (int y = 1; y <= 320; ++y)
    for (int x = 1; x <= 640; ++x) {
      // Each unvisited body-colour pixel starts a new breadth-first fill; marking a pixel seen
      // before queueing it means it is counted only once.
      if (seen[y * s.w + x] || !near(s.at(x, y), {128, 255, 255})) continue;
      std::queue<std::pair<int, int>> q;
      q.push({x, y});
      seen[y * s.w + x] = 1;
      int size = 0, minX = x, minY = y, maxX = x, maxY = y;
      while (!q.empty()) {
        auto [cx, cy] = q.front();
        q.pop();
        ++size;
        minX = std::min(minX, cx);
        minY = std::min(minY, cy);
        maxX = std::max(maxX, cx);
        maxY = std::max(maxY, cy);
        // The fill joins the four side neighbours only, so patches that touch only at a corner
        // stay separate.
        const int nb[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& n : nb) {
          int nx = cx + n[0], ny = cy + n[1];
          if (nx < 1 || ny < 1 || nx > 640 || ny > 320 || seen[ny * s.w + nx]) continue;
          if (!near(s.at(nx, ny), {128, 255, 255})) continue;
          seen[ny * s.w + nx] = 1;
          q.push({nx, ny});
        }
      }
      out.push_back({size, minX, minY, maxX, maxY});
    }
  // Biggest first; std::sort is not stable, so patches of equal size come out in no fixed order.
  std::sort(out.begin(), out.end(), [](const Patch& a, const Patch& b) { return a.size > b.size; });
  return out;
}

std::pair<int, int> findWobo(const Shot& s) {
  auto p = patches(s);
  // The biggest patch counts as the wobo only when it has more than 300 pixels.
  return !p.empty() && p[0].size > 300 ? std::pair{p[0].minX, p[0].minY} : std::pair{-1, -1};
}

int countNear(const Shot& s, int x0, int y0, int w, int h, Rgb c) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += near(s.at(x, y), c);
  return n;
}

bool pauseShown(const Shot& s, bool anyTrace) {
  const int blue = countNear(s, 152, 128, 335, 64, {0, 0, 255});
  // More than 300 blue pixels counts as shown; with anyTrace a single pixel is enough, so waiting
  // for !pauseShown(s, true) waits until the text is fully erased.
  return anyTrace ? blue > 0 : blue > 300;
}

bool gameOverShown(const Shot& s) {
  return countNear(s, 152, 104, 335, 64, {255, 0, 0}) > 500;
}

void expectTitleAsDesigned(Desk& d, Window t, int scale) {
  int x, y, w, h;
  d.geometry(t, x, y, w, h);
  ASSERT_EQ(w, scale * 756);
  ASSERT_EQ(h, scale * 323);
  Shot s = shoot(d, t);
  EXPECT_TRUE(near(s.at(5, 5), {255, 255, 255}));
  EXPECT_TRUE(near(s.at(scale * 275, scale * 182), {192, 255, 255}));
  EXPECT_TRUE(near(s.at(scale * 278, scale * 286), {255, 255, 128}));
  // The threshold grows with the area: at scale 2 the text needs more than 8000 dark-blue pixels.
  EXPECT_GT(countNear(s, scale * 115, scale * 48, scale * 526, scale * 64, {0, 0, 192}),
            scale * scale * 2000);  // the title text
}

bool titleDrawn(Desk& d, Window t, std::chrono::milliseconds timeout) {
  // Reads a single pixel instead of grabbing the whole window.
  return Desk::until([&] { return near(d.pixel(t, 5, 5), {255, 255, 255}); }, timeout);
}

bool gameStarted(Desk& d, Window g, std::chrono::milliseconds timeout) {
  return Desk::until(
      [&] {
        const Shot s = shoot(d, g);
        // Both digits are checked on their own first, because number does not reject a -1; the
        // test for more than 0 passes over the first frames, which show 00.
        return digitAt(s, 688, 24) >= 0 && digitAt(s, 688 + 32, 24) >= 0 && number(s, 688, 24) > 0;
      },
      timeout);
}

void Chaser::want(const char* key, bool on) {
  // operator[] adds an unknown key as released; the X event goes out only on a change, so repeated
  // steers do not press the same key again.
  if (held_[key] != on) d_.key(key, on);
  held_[key] = on;
}

void Chaser::steer(const Shot& s) {
  auto p = patches(s);
  // With no wobo over 300 px or no second patch over 20 px, the keys stay as they were.
  if (p.size() >= 2 && p[0].size > 300 && p[1].size > 20) {
    // The offset is taken between box centres, with a 3 px dead zone: dx of -3 releases both Left
    // and Right, while -4 holds Left; opposite keys are never down together.
    const int dx = p[1].cx() - p[0].cx(), dy = p[1].cy() - p[0].cy();
    want("Left", dx < -3);
    want("Right", dx > 3);
    want("Up", dy < -3);
    want("Down", dy > 3);
  }
}

void Chaser::letGo() {
  // Keys already up send nothing; the destructor calls this too.
  for (auto& [k, on] : held_) want(k.c_str(), false);
}

int chaseToTheEnd(Desk& d, Window g, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  Chaser hands(d);
  for (Shot s = shoot(d, g); !gameOverShown(s) && Clock::now() < end; s = shoot(d, g)) {
    hands.steer(s);
    std::this_thread::sleep_for(8ms);
  }
  // Releases the keys before the last look, so no arrow stays down after the return.
  hands.letGo();
  const Shot over = shoot(d, g);
  return gameOverShown(over) ? number(over, 688, 96) : -1;
}

void RealWindow::SetUp() {
  if (!desk.ok()) GTEST_SKIP() << "no X display (the test command starts Xvfb)";
}

Window RealWindow::startTitle() {
  EXPECT_TRUE(prog.start());
  Window t = desk.find(kTitle);
  EXPECT_NE(t, 0u) << prog.stderrText();
  // The short-circuit keeps titleDrawn from being called on window 0.
  EXPECT_TRUE(t && titleDrawn(desk, t)) << "the title window stays blank";
  return t;
}

Window RealWindow::startGame(int x, int y) {
  Window t = startTitle();
  // Without a title there is nothing to click; the failures are already recorded.
  if (!t) return 0;
  desk.click(t, x, y);
  Window g = desk.find(kGame);
  EXPECT_NE(g, 0u) << prog.stderrText();
  EXPECT_TRUE(g && gameStarted(desk, g)) << "the game does not begin";
  return g;
}

Window RealWindow::gameInPlaceOf(Window t, int x, int y) {
  int tx, ty, w, h;
  desk.geometry(t, tx, ty, w, h);
  desk.click(t, x, y);
  Window g = desk.find(kGame);
  EXPECT_NE(g, 0u) << prog.stderrText();
  if (!g) return 0;
  // The title must vanish within 2 s for the game to count as having taken its place.
  EXPECT_TRUE(desk.gone(kTitle, 2s));
  int gx, gy;
  desk.geometry(g, gx, gy, w, h);
  EXPECT_EQ(gx, tx);
  EXPECT_EQ(gy, ty);
  return g;
}

}  // namespace xdriver
