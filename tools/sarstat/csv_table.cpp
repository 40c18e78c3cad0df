#include "csv_table.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "input_error.hpp"
#include "text_encoding.hpp"

namespace sarstat_cli {

std::string Located(const std::string& file, long line, const std::string& message) {
  if (line > 0) return fmt::format("{}:{}: {}", file, line, message);
  return fmt::format("{}: {}", file, message);
}

std::string ColumnLabel(std::size_t index, const std::string& name) {
  return fmt::format("column {} \"{}\"", index + 1, name);
}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// Walks the text once, field by field. `pos` always points at the start of a
// field; a record ends at a line break outside quotes or at the end of text.
class RecordScanner {
 public:
  RecordScanner(std::string_view text, const std::string& file) : text_(text), file_(file) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  std::vector<CsvRecord> Scan() {
    std::vector<CsvRecord> records;
    // Records are usually as wide as the first one: room for that many
    // fields spares a wide table the regrowth of every row's vector.
    std::size_t expectedFields = 0;
    while (pos_ < text_.size()) {
      CsvRecord record;
      record.line = line_;
      record.fields.reserve(expectedFields);
      bool quotedAny = false;
      for (;;) {
        bool quoted = false;
        record.fields.push_back(ReadField(quoted));
        quotedAny = quotedAny || quoted;
        if (pos_ < text_.size() && text_[pos_] == ',') {
          ++pos_;
          continue;
        }
        SkipLineBreak();
        break;
      }
      // A line holding nothing at all is not a record.
      if (record.fields.size() == 1 && record.fields[0].empty() && !quotedAny) continue;
      if (records.empty()) expectedFields = record.fields.size();
      records.push_back(std::move(record));
    }
    return records;
  }

 private:
  bool AtLineBreak() const {
    return pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r');
  }

  void SkipLineBreak() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    ++line_;
  }

  std::string ReadField(bool& quoted) {
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      quoted = true;
      return ReadQuoted();
    }
    pos_ = start;
    const char* const end = text_.data() + text_.size();
    const char* p = text_.data() + pos_;
    while (p != end && *p != ',' && *p != '\n' && *p != '\r') ++p;
    pos_ = static_cast<std::size_t>(p - text_.data());
    return Trimmed(text_.substr(start, pos_ - start));
  }

  std::string ReadQuoted() {
    const long openedOn = line_;
    ++pos_;  // the opening quote
    std::string value;
    for (;;) {
      if (pos_ >= text_.size()) {
        throw InputError(Located(file_, openedOn, "a quoted field is never closed"));
      }
      char c = text_[pos_++];
      if (c == '"') {
        if (pos_ < text_.size() && text_[pos_] == '"') {
          value.push_back('"');
          ++pos_;
          continue;
        }
        break;
      }
      if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') {
        // CRLF inside a quoted field is read as one line break.
        ++pos_;
        c = '\n';
      }
      if (c == '\n' || c == '\r') ++line_;
      value.push_back(c);
    }
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] != ',' && !AtLineBreak()) {
      throw InputError(Located(file_, line_, "unexpected text after a closing quote"));
    }
    return value;
  }

  std::string_view text_;
  const std::string& file_;
  std::size_t pos_ = 0;
  long line_ = 1;
};

// True when the chunk, read from an offset that is a multiple of `unit`,
// holds a code unit of `unit` zero bytes: a NUL character.
bool HoldsNul(const char* chunk, std::size_t size, std::size_t unit) {
  if (unit == 1) return std::memchr(chunk, '\0', size) != nullptr;
  for (std::size_t i = 0; i + unit <= size; i += unit) {
    if (std::all_of(chunk + i, chunk + i + unit, [](char c) { return c == '\0'; })) return true;
  }
  return false;
}

}  // namespace

std::vector<CsvRecord> ParseCsvRecords(std::string_view text, const std::string& file) {
  // No table holds a NUL: the file is not text, or not in an encoding read here.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    throw InputError(Located(file, 0, fmt::format("binary data at line {}", LineAt(text, nul))));
  }
  return RecordScanner(text, file).Scan();
}

CsvTable ParseCsvTable(std::string_view text, const std::string& file) {
  std::vector<CsvRecord> records = ParseCsvRecords(text, file);
  if (records.empty()) throw InputError(Located(file, 0, "the file is empty"));

  CsvTable table;
  table.file = file;
  table.header = std::move(records.front().fields);
  table.headerLine = records.front().line;
  // A file separated by semicolons or tabs reads as one column; say so before
  // anything else goes wrong with it.
  if (table.header.size() == 1 && table.header[0].find_first_of(";\t") != std::string::npos) {
    throw InputError(Located(file, table.headerLine,
                             fmt::format("the header is one column \"{}\": the fields of a "
                                         "table must be separated by commas",
                                         table.header[0])));
  }

  std::map<std::string, std::size_t> seen;
  for (std::size_t c = 0; c < table.header.size(); ++c) {
    auto [it, inserted] = seen.emplace(table.header[c], c);
    if (!inserted) {
      throw InputError(Located(file, table.headerLine,
                               fmt::format("{} repeats the name of column {}",
                                           ColumnLabel(c, table.header[c]), it->second + 1)));
    }
  }

  if (records.size() == 1) {
    throw InputError(Located(file, table.headerLine, "the header is not followed by any row"));
  }
  table.rows.reserve(records.size() - 1);
  for (std::size_t r = 1; r < records.size(); ++r) {
    CsvRecord& record = records[r];
    if (record.fields.size() != table.header.size()) {
      throw InputError(
          Located(file, record.line,
                  fmt::format("the row has {} fields, the header (line {}) has {}",
                              record.fields.size(), table.headerLine, table.header.size())));
    }
    table.rows.push_back(std::move(record));
  }
  return table;
}

CsvTable ReadCsvTable(const std::string& path, std::size_t maxBytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) {
    throw InputError(Located(path, 0, fmt::format("cannot open: {}", std::strerror(errno))));
  }
  const auto tooLarge = [&] {
    return InputError(Located(
        path, 0,
        fmt::format("the file holds more than {} bytes, the most a table may hold", maxBytes)));
  };
  // A regular file says its size; anything else is bounded while it is read.
  std::error_code ec;
  std::string bytes;
  if (std::filesystem::is_regular_file(path, ec)) {
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > maxBytes) throw tooLarge();
    // The whole file in one allocation, plus room to see its end.
    if (!ec) bytes.reserve(static_cast<std::size_t>(size) + 1);
  }
  std::size_t unit = 1;  // bytes per code unit, as the byte-order mark says
  char buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, in.get());
    if (got > maxBytes - bytes.size()) throw tooLarge();
    if (bytes.empty()) unit = CodeUnitSize(std::string_view(buffer, got));
    bytes.append(buffer, got);
    if (got < sizeof buffer || HoldsNul(buffer, got, unit)) break;
  }
  if (std::ferror(in.get())) {
    throw InputError(Located(path, 0, fmt::format("cannot read: {}", std::strerror(errno))));
  }
  DecodedText decoded = DecodeTableText(std::move(bytes), path);
  CsvTable table = ParseCsvTable(decoded.text, path);
  table.encoding = decoded.encoding;
  return table;
}

}  // namespace sarstat_cli
