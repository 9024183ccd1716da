// yesnobox: asks one yes/no question and answers through the exit code or a
// response file.
#include <cstdio>

#include "gui/common/winmode.h"
#include "gui/kit/fltk/fltkkit.h"
#include "gui/yesnobox/question.h"

int main(int argc, char** argv) {
  windowed_library_mode(false);
  kit::Application app(argc, argv, kit::fltk::make_backend());
  if (app.start() != kit::started) {
    std::fputs("yesnobox: cannot open the display\n", stderr);
    return 1;
  }
  return QuestionMain(app);
}
