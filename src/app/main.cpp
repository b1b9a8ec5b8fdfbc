// tarquell: the desktop client (a window shaped like a phone), headless for tests and
// tools, and a match simulator.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/App.h"
#ifndef TARQUELL_HEADLESS_ONLY
#include "app/Readability.h"
#endif
#include "gameplay/GameScene.h"

namespace {
// Goes to standard error even for --help, so standard output stays free for the modes that write
// there.
void Usage() {
  std::cerr << "usage: tarquell [--headless [--drive]] [--practice] [--data-dir DIR] [--config FILE]\n"
               "                [--assets DIR] [--window WxH] [--seed N] [--ads house|none|failing]\n"
               "                [--backend URL] [--debug]\n"
               "                [--screenshot FILE [--after SECONDS] [--drive]]\n"
               "       tarquell simulate --matches N --seed S --level easy|medium|hard|expert [--player auto|bot]\n"
               "                         [--engine full|model]\n";
}

// Reads "WxH" in decimal, each side from 100 to 8192, and writes `w` and `h` only when the whole
// text is valid.
bool ParseWindow(const std::string& s, int& w, int& h) {
  auto x = s.find('x');
  if (x == std::string::npos) return false;
  char* end = nullptr;
  long lw = std::strtol(s.c_str(), &end, 10);
  // The first number must end exactly at the 'x': "540x960" stops at index 3, where the 'x' is,
  // but "540 x960" stops one character short of it and is refused.
  if (end != s.c_str() + x) return false;
  long lh = std::strtol(s.c_str() + x + 1, &end, 10);
  // The range test also catches what strtol lets through: a missing number reads as 0 ("x960",
  // "540x"), and one too large for a long is clamped far above 8192. Anything after the height, as
  // in "540x960x2", leaves `end` short of the terminator.
  if (*end != '\0' || lw < 100 || lh < 100 || lw > 8192 || lh > 8192) return false;
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  // Recognised only as the first argument. The shift by one puts "simulate" in the place of the
  // program name, so the simulator's own options start at index 1.
  if (argc > 1 && std::strcmp(argv[1], "simulate") == 0) return gameplay::RunSimulation(argc - 1, argv + 1);

  app::Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the current option and moves `i` onto it, so the loop's own step
    // goes past both. It is taken as it stands, even when it begins with "--". When there is none
    // the program ends here with code 2, so callers get a non-null pointer.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::cerr << "tarquell: " << a << " needs " << what << '\n';
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--headless") o.headless = true;
    else if (a == "--drive") o.drive = true;
    else if (a == "--practice") o.practice = true;
    else if (a == "--debug") o.debug = true;
    else if (a == "--data-dir") o.dataDir = value("a folder");
    else if (a == "--config") o.configFile = value("a file");
    else if (a == "--assets") o.assetsDir = value("a folder");
    else if (a == "--backend") o.backend = value("an address, for example http://127.0.0.1:3000/");
    else if (a == "--screenshot") o.screenshot = value("a file");
    else if (a == "--after") {
      char* end = nullptr;
      const char* v = value("seconds");
      o.after = std::strtod(v, &end);
      // Written as !(after >= 0) because strtod accepts "nan", for which every comparison is
      // false; "inf" falls to the upper bound.
      if (*end != '\0' || !(o.after >= 0) || o.after > 86400) {
        std::cerr << "tarquell: --after needs seconds between 0 and 86400\n";
        return 2;
      }
    } else if (a == "--window") {
      if (!ParseWindow(value("WxH"), o.windowWidth, o.windowHeight)) {
        std::cerr << "tarquell: --window needs WxH, for example 540x960\n";
        return 2;
      }
    } else if (a == "--seed") {
      char* end = nullptr;
      const char* v = value("a number");
      o.seed = std::strtoull(v, &end, 10);
      if (*end != '\0') {
        std::cerr << "tarquell: --seed needs a whole number\n";
        return 2;
      }
      // Kept apart from the value, so that --seed 0 still counts as a seed given.
      o.seeded = true;
    } else if (a == "--ads") {
      o.ads = value("house, none or failing");
      if (o.ads != "house" && o.ads != "none" && o.ads != "failing") {
        std::cerr << "tarquell: --ads needs house, none or failing\n";
        return 2;
      }
    } else if (a == "--help" || a == "-h") {
      // Acts as soon as it is reached: options further along are not looked at, while a bad one
      // before it has already ended the program with code 2.
      Usage();
      return 0;
    } else {
      std::cerr << "tarquell: unknown option " << a << '\n';
      Usage();
      return 2;
    }
  }
#ifdef TARQUELL_HEADLESS_ONLY
  // This build has no window or sound libraries.
  if (!o.screenshot.empty()) {
    std::cerr << "tarquell-headless: screenshots need the desktop build (tarquell)\n";
    return 2;
  }
  return app::RunHeadless(o);
#else
  app::RegisterReadabilityCommand();
  // Tested before `headless`, so --headless together with --screenshot still makes the picture;
  // --drive is passed along inside the options.
  if (!o.screenshot.empty()) return app::RunScreenshot(o);
  if (o.headless) return app::RunHeadless(o);
  return app::RunDesktop(o);
#endif
}
