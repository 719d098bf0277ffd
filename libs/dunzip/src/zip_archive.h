// A zip archive opened for reading: its central directory as a member
// list, and each member's bytes unpacked on demand through zlib.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ZipMember {
  std::string name;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;  // of the local header, with any prefix already added
  uint32_t crc = 0;
  uint16_t method = 0;
  uint16_t flags = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
};

// Receives unpacked bytes in order. Answers kSinkGoOn, kSinkEnough to stop
// early with success, or a DUNZIP result to stop with it.
using ZipSink = std::function<int(const uint8_t* data, size_t count)>;
inline constexpr int kSinkGoOn = 0;
inline constexpr int kSinkEnough = -1;

class ZipArchive {
 public:
  ZipArchive() = default;
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens the file and reads its central directory. A DUNZIP result.
  int Open(const char* path);
  const std::vector<ZipMember>& members() const { return members_; }

  // Unpacks the member into the sink, checking its size and CRC when the
  // sink takes it whole. A DUNZIP result.
  int Unpack(const ZipMember& member, const ZipSink& sink);

 private:
  bool ReadAt(uint64_t offset, void* buffer, size_t count);
  int ReadDirectory();
  int Inflate(uint64_t start, const ZipMember& member, const ZipSink& sink);
  int Copy(uint64_t start, const ZipMember& member, const ZipSink& sink);

  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t fileSize_ = 0;
  std::vector<ZipMember> members_;
};
