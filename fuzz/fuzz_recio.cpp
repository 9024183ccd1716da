// Record files of the numerical modules: a format (first part of the input)
// and a file (second part) read list-directed, with the format, and
// unformatted, from a unit and as an internal file; the format also writes.
// The last read has no error branch, so that a failure takes the fatal
// path of the record layer.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzzkit.h"
#include "recio/recio.h"

namespace {

const char* const kFile = "rec.txt";
constexpr int kUnit = 10;

void list_items(recio::Stmt&& s) {
  int i[4] = {};
  float r[4] = {};
  double d[2] = {};
  char text[24];
  s.get(std::span<int>(i, 4)).get(std::span<float>(r, 4)) >> recio::field(text, 24);
  s.get(std::span<double>(d, 2));
  s.end();
}

void format_items(recio::Stmt&& s) {
  int i = 0;
  float r = 0;
  double d = 0;
  char text[16];
  s >> i >> r >> d >> recio::field(text, 16) >> i >> r;
  s.end();
}

}  // namespace

FUZZ_SEEDS(out) {
  // Records as the project's writers make them: list-directed and formatted.
  const std::string path = fuzzkit::zone_file(kFile);
  recio::open(kUnit, path, recio::FileStatus::Replace);
  recio::write(kUnit) << 12 << 1.5f << -2.25 << "word";
  recio::write(kUnit) << 3 << 0.0f << 1e300;
  const recio::Format f1("(I5,F10.3,E14.6,A8)");
  recio::write(kUnit, f1) << 42 << 3.25f << 1234.5 << "text";
  recio::close(kUnit);
  out.add(fuzzkit::join({"(I5,F10.3,E14.6,A8)", fuzzkit::get(kFile)}));
  out.add(fuzzkit::join({"(2(I3,1X),F8.0/G12.4,'lit',3X,D10.2)", " 1 2 3.5\r\n4*1 'it''s' 7/\r\n"}));
  out.add(fuzzkit::join({"(BZ,I4,TL2,T1,F6.2,SP,I3,:,A)", "12  3.4  +5  x\n"}));
  recio::open(kUnit, path, recio::FileStatus::Replace, recio::Access::Sequential,
              recio::Form::Unformatted);
  recio::write_unf(kUnit) << 7 << 2.5f << 1.0 << "abc";
  recio::close(kUnit);
  out.add(fuzzkit::join({"(A)", fuzzkit::get(kFile)}));
  out.add(fuzzkit::join({"(I3)", "#1 2.5\r\n"}));
  out.add(fuzzkit::join({"(I3)", "#1 x\r\n"}));
}

FUZZ_INPUT(data, size) {
  const auto parts = fuzzkit::split(data, size, 2);
  const std::string fmt_text(parts[0].substr(0, 200));
  const std::string text(parts[1]);
  fuzzkit::put(kFile, text);
  const std::string path = fuzzkit::zone_file(kFile);
  FUZZ_GUARDED({
    const recio::Format fmt(fmt_text);
    // Internal file: the data as records of 80 characters.
    const int nrec = static_cast<int>(text.size() / 80) + 1;
    std::string records = text;
    records.resize(static_cast<std::size_t>(nrec) * 80, ' ');
    const recio::Internal in(records.c_str(), 80, nrec);
    list_items(recio::read(in));
    if (fmt.ok()) {
      format_items(recio::read(in, fmt));
      char outbuf[4 * 80];
      recio::Internal o(outbuf, 80, 4);
      (recio::write(o, fmt) << 12345 << -1.5f << 1e30 << "written" << -7 << 0.001f).end();
    }
    // A sequential formatted unit.
    recio::open(kUnit, path, recio::FileStatus::Old);
    for (int k = 0; k < 20; ++k) {
      int i = 0;
      if ((recio::read(kUnit) >> i).end() == recio::IO_END) break;
    }
    recio::rewind(kUnit);
    if (fmt.ok()) {
      for (int k = 0; k < 5; ++k) format_items(recio::read(kUnit, fmt));
    }
    recio::backspace(kUnit);
    list_items(recio::read(kUnit));
    recio::close(kUnit);
    // The same bytes as an unformatted file and as direct records.
    recio::open(kUnit, path, recio::FileStatus::Old, recio::Access::Sequential,
                recio::Form::Unformatted);
    for (int k = 0; k < 10; ++k) {
      int i = 0;
      float r = 0;
      double d = 0;
      if ((recio::read_unf(kUnit) >> i >> r >> d).end() == recio::IO_END) break;
    }
    recio::close(kUnit);
    recio::open(kUnit, path, recio::FileStatus::Old, recio::Access::Direct,
                recio::Form::Formatted, 16);
    for (int rec = 1; rec <= 3; ++rec) {
      int i = 0;
      (recio::read(kUnit, recio::Format("(I8)"), rec) >> i).end();
    }
    recio::close(kUnit);
    // Without an error branch a failure ends the statement fatally; only
    // for files that begin with '#', so that the costly leak check after
    // such an end does not slow down every input.
    if (!text.empty() && text[0] == '#') {
      recio::open(kUnit, path, recio::FileStatus::Old);
      int i = 0;
      float r = 0;
      recio::read(kUnit) >> i >> r;
      recio::close(kUnit);
    }
  });
}
