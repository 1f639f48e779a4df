// Writes the title screen as the Linux build composes it (headless, with this build's own text),
// at scales 1 and 2, as binary PPM pictures the browser tests compare the page's canvas with.
//   morofin_draw_title <folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/compose.h"
#include "platform/headless/headless.h"
#include "platform/runtime.h"
#include "rules/project.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  platform::headless::HeadlessProvider provider;
  platform::Runtime rt(provider, rules::morofinProject());
  if (!rt.start()) return 1;
  for (int scale : {1, 2}) {
    const platform::Bitmap b = platform::composeWindow(rt.form("title"), scale);
    const std::string path = std::string(argv[1]) + "/title-" + std::to_string(scale) + ".ppm";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << b.width << " " << b.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(b.pixels.data()),
              static_cast<std::streamsize>(b.pixels.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
