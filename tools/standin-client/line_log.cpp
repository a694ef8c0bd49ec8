#include "line_log.h"

#include "text/hex.h"

namespace vulser::standin {

void LogLine(std::FILE* log, const std::string& room, const std::string& line, long long enterMicros) {
  // Built whole and written once: a line costs the box's thread one write.
  std::string entry = room + ' ';
  for (unsigned char c : line) entry.append({kHexDigits[c >> 4], kHexDigits[c & 15]});
  entry += ' ' + std::to_string(enterMicros) + '\n';
  std::fwrite(entry.data(), 1, entry.size(), log);
  std::fflush(log);
}

}  // namespace vulser::standin
