/*
 * Formats a fatal message and ends the run. tabchk, when its check fails, and errfa1 both go
 * through errfat, which fills in the integers, prints the console lines and stops.
 */
#include "foundation/errfuns.h"

#include <string>

#include "foundation/charfuns.h"
#include "recio/rtl.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

std::string trimmed(const char* text, int len) {
  if (!text || len <= 0) return std::string();
  return std::string(text, static_cast<size_t>(lenstr(text, len)));
}

// One console line; the record's own leading blank starts it.
void console_line(const std::string& text) { recio::write(recio::CONSOLE) << std::string_view(text); }

}  // namespace

void errfat(const char* routine, int routinelen, const char* message, int messagelen, const int* values) {
  // Each "%" takes the next value, written in exactly its own width.
  std::string text = trimmed(message, messagelen);
  if (values) {
    size_t next = 0;
    size_t at;
    // The search restarts at the front, which is enough because an inserted number holds no "%".
    // "index=% > max=%" with 12 and 10 becomes "index=12 > max=10". Without a "%" no value is
    // read.
    while ((at = text.find('%')) != std::string::npos) {
      std::string v = std::to_string(values[next++]);
      text.replace(at, 1, v);
    }
  }

  std::string name = trimmed(routine, routinelen);
  if (!name.empty()) console_line("Fatal error in " + name + " : ");
  console_line(text);
  console_line("Program terminated.");
  recio::stop();
}

void errfa1(const char* routine, int routinelen, const char* message, int messagelen, const int* value) {
  errfat(routine, routinelen, message, messagelen, value);
}

void tabchk(const char* routine, int routinelen, const char* table, int tablelen, const int* maximum,
            const int* index) {
  if (*index <= *maximum) return;
  std::string message = "Table " + trimmed(table, tablelen) + " overflow, index=% > max=%";
  // The order must follow the marks in the message: index first, then maximum.
  const int values[2] = {*index, *maximum};
  errfat(routine, routinelen, message.data(), static_cast<int>(message.size()), values);
}
