#pragma once
// Builds small ZIP archives in memory, stored or deflated, for tests that need an archive
// inside a fake file system. Real tools make the conformance fixtures; this only has to be right.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qf {

class ZipBuilder {
 public:
  // A file entry; a name ending in "/" is a folder entry.
  ZipBuilder& Add(const std::string& name, const std::string& content, bool deflate = false) {
    Entry e{name,
            content,
            {},
            deflate ? 8u : 0u,
            static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())))};
    e.stored = deflate ? Deflate(content) : content;
    entries_.push_back(e);
    return *this;
  }

  std::string Bytes() const {
    std::string out, central;
    for (const Entry& e : entries_) {
      const auto offset = static_cast<std::uint32_t>(out.size());
      Put32(out, 0x04034b50);
      Put16(out, 20);
      Put16(out, 0x0800);
      Put16(out, static_cast<std::uint16_t>(e.method));
      Put16(out, 0);
      Put16(out, 0x21);  // time, date
      Put32(out, e.crc);
      Put32(out, Size(e.stored));
      Put32(out, Size(e.content));
      Put16(out, static_cast<std::uint16_t>(e.name.size()));
      Put16(out, 0);
      out += e.name;
      out += e.stored;

      Put32(central, 0x02014b50);
      Put16(central, 20);
      Put16(central, 20);
      Put16(central, 0x0800);
      Put16(central, static_cast<std::uint16_t>(e.method));
      Put16(central, 0);
      Put16(central, 0x21);
      Put32(central, e.crc);
      Put32(central, Size(e.stored));
      Put32(central, Size(e.content));
      Put16(central, static_cast<std::uint16_t>(e.name.size()));
      Put16(central, 0);
      Put16(central, 0);
      Put16(central, 0);
      Put16(central, 0);
      Put32(central, e.name.back() == '/' ? 0x10 : 0);
      Put32(central, offset);
      central += e.name;
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint16_t>(entries_.size()));
    Put16(out, static_cast<std::uint16_t>(entries_.size()));
    Put32(out, Size(central));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
  }

 private:
  struct Entry {
    std::string name, content, stored;
    std::uint32_t method, crc;
  };
  static std::uint32_t Size(const std::string& s) { return static_cast<std::uint32_t>(s.size()); }
  static void Put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  }
  static void Put32(std::string& s, std::uint32_t v) {
    Put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<std::uint16_t>(v >> 16));
  }
  static std::string Deflate(const std::string& in) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }
  std::vector<Entry> entries_;
};

}  // namespace qf
