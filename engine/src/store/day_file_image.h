// A stored day's file read whole, for either engine's day reader; the
// reader rebuilds its tables from the bytes and copies what it keeps.
#ifndef QUILLAN_DAY_FILE_IMAGE_H
#define QUILLAN_DAY_FILE_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

class DayFileImage {
 public:
  DayFileImage() = default;
  ~DayFileImage();
  DayFileImage(const DayFileImage&) = delete;
  DayFileImage& operator=(const DayFileImage&) = delete;
  // kIntervalLoaded with the file's bytes in hand, kIntervalNoFile (it
  // could not be opened), kIntervalNothingStored (an empty file) or
  // kIntervalReadError.
  int Read(const std::string& path);
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  // After kIntervalNoFile: whether the file was there, held by another
  // program or refused, rather than missing.
  bool present() const { return present_; }

 private:
  bool present_ = false;
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;  // may exceed size_ when the buffer was kept
  size_t size_ = 0;
};

// While one is alive, DayFileImage keeps its buffer from one day to the next
// instead of taking fresh pages for every day (a report over a range reads
// each of its days).
class KeepDayImages {
 public:
  KeepDayImages();
  ~KeepDayImages();
  KeepDayImages(const KeepDayImages&) = delete;
  KeepDayImages& operator=(const KeepDayImages&) = delete;
};

#endif /* QUILLAN_DAY_FILE_IMAGE_H */
