// Language texts: texte.<lang> and textg.<lang> of the text directory (the
// first two parts of the input) as label tables and numbered texts, and a
// line file of the workzone (third part) loaded whole.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzkit.h"
#include "partdata/chtexg.h"
#include "partdata/litext.h"
#include "recio/recio.h"

namespace {

void texts() {
  lilabel();
  lilabg();
  char text[80];
  int used = 0;
  for (int n : {1, 2, 3, 70, 400, 401, 0, -1}) {
    chtxte(&n, text, static_cast<int>(sizeof text), &used);
    chtxtg(&n, text, static_cast<int>(sizeof text), &used);
  }
  const std::string name = "$TVRZONE/lines.txt";
  std::vector<char> lines(200 * 80);
  const int max = 200;
  int count = 0, st = 0;
  chload(name.data(), static_cast<int>(name.size()), lines.data(), 80, &max, &count, &st);
  const int one = 1;
  chtext(name.data(), static_cast<int>(name.size()), &one, text, static_cast<int>(sizeof text),
         &used);
}

}  // namespace

FUZZ_SEEDS(out) {
  // Label lines written through the record layer as "(A70,I2)".
  const std::string path = fuzzkit::zone_file("labels.txt");
  recio::open(30, path, recio::FileStatus::Replace);
  const recio::Format fmt("(A70,I2)");
  for (int i = 1; i <= 12; ++i)
    recio::write(30, fmt) << ("label number " + std::to_string(i)) << (i % 3 ? 9 : 0);
  recio::close(30);
  out.add(fuzzkit::join({fuzzkit::get(path), "general text\r\nsecond\r\n", "one\r\ntwo\nthree\r\n"}));
  // The texts of the installation.
  out.add(fuzzkit::join({fuzzkit::get(TVR_SOURCE_DIR "/install/txt/texte.en"),
                         fuzzkit::get(TVR_SOURCE_DIR "/install/txt/textg.en"), ""}));
}

FUZZ_INPUT(data, size) {
  const auto parts = fuzzkit::split(data, size, 3);
  fuzzkit::put(fuzzkit::home() + "/txt/texte.en", parts[0]);
  fuzzkit::put(fuzzkit::home() + "/txt/textg.en", parts[1]);
  fuzzkit::put("lines.txt", parts[2]);
  FUZZ_GUARDED(texts());
}
