// Colour reduction for indexed output: the exact colour table when the
// image has few enough colours (charts usually do), else median cut over
// the colour histogram with every pixel mapped to its nearest entry.
#include <algorithm>
#include <unordered_map>

#include "raster.h"

namespace vic {
namespace {

// Builds an indexed Raster in three steps: count each packed 0xRRGGBB colour, choose a palette
// from that histogram, then translate the pixels through index_of. Both ways of choosing must
// enter every histogram colour in index_of before the last loop. In the median cut a Box is a
// range of the one shared histogram, so sorting inside a box leaves the others intact.
struct Entry {
  uint32_t rgb;
  uint32_t count;
  int channel(int c) const { return (rgb >> (16 - 8 * c)) & 0xFF; }
};

struct Box {
  size_t begin, end;  // range of the histogram
  int longest = 0;    // channel with the widest spread
  int spread = 0;
  uint64_t pixels = 0;
};

void measure(Box& box, const std::vector<Entry>& h) {
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  box.pixels = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], h[i].channel(c));
      hi[c] = std::max(hi[c], h[i].channel(c));
    }
    box.pixels += h[i].count;
  }
  // Starting below zero makes even a single-colour box pick a channel; on a tie the earlier
  // channel wins.
  box.spread = -1;
  for (int c = 0; c < 3; ++c)
    if (hi[c] - lo[c] > box.spread) box.spread = hi[c] - lo[c], box.longest = c;
}

uint32_t pack(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

}  // namespace

Raster reduce_colours(const Raster& source, int max_colours) {
  Raster out;
  out.width = source.width;
  out.height = source.height;
  out.indexed = true;
  // Indexes are stored in bytes, so max_colours must not exceed 256.
  size_t n = size_t(source.width) * source.height;
  out.pixels.resize(n);

  std::unordered_map<uint32_t, uint32_t> counts;
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) ++counts[pack(source.at(x, y))];

  std::vector<Entry> hist;
  hist.reserve(counts.size());
  for (auto& [rgb, count] : counts) hist.push_back(Entry{rgb, count});
  // Most used colours first, so an exact table puts the background at 0.
  std::sort(hist.begin(), hist.end(), [](const Entry& a, const Entry& b) {
    // Equal counts are ordered by colour, so the result does not depend on the hash map's order.
    return a.count != b.count ? a.count > b.count : a.rgb < b.rgb;
  });

  std::unordered_map<uint32_t, uint8_t> index_of;
  if (hist.size() <= size_t(max_colours)) {
    for (size_t i = 0; i < hist.size(); ++i) {
      out.palette.push_back(Rgb{uint8_t(hist[i].rgb >> 16), uint8_t(hist[i].rgb >> 8), uint8_t(hist[i].rgb)});
      index_of[hist[i].rgb] = uint8_t(i);
    }
  } else {
    std::vector<Box> boxes{Box{0, hist.size()}};
    measure(boxes[0], hist);
    while (boxes.size() < size_t(max_colours)) {
      // Split the box that covers the most pixels over the widest range.
      auto it = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        // A spread of 10 over 5000 pixels scores 50000 and is split before a spread of 200 over
        // 100 pixels, at 20000.
        auto score = [](const Box& x) { return x.end - x.begin < 2 ? 0.0 : double(x.spread) * double(x.pixels); };
        return score(a) < score(b);
      });
      // Two distinct colours always score above zero, so a single-colour winner means nothing is
      // left to split.
      if (it->end - it->begin < 2) break;
      Box box = *it;
      int c = box.longest;
      std::sort(hist.begin() + box.begin, hist.begin() + box.end,
                [c](const Entry& a, const Entry& b) { return a.channel(c) < b.channel(c); });
      // Cuts by pixels, not by colours: counts 5, 3, 2 give half = 5, so the first colour stands
      // alone against the other two.
      uint64_t half = box.pixels / 2, seen = 0;
      size_t cut = box.begin;
      while (cut < box.end - 1 && seen + hist[cut].count <= half) seen += hist[cut++].count;
      // When the first colour alone exceeds half, the cut still moves on by one, so neither part
      // is empty.
      if (cut == box.begin) cut = box.begin + 1;
      Box a{box.begin, cut}, b{cut, box.end};
      measure(a, hist);
      measure(b, hist);
      *it = a;
      // Must come after the assignment through the iterator, which push_back may invalidate.
      boxes.push_back(b);
    }
    for (const Box& box : boxes) {
      uint64_t sum[3] = {0, 0, 0};
      for (size_t i = box.begin; i < box.end; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += uint64_t(hist[i].channel(c)) * hist[i].count;
      uint64_t w = std::max<uint64_t>(box.pixels, 1);
      // The mean is weighted by pixel count, and w / 2 rounds it to nearest.
      out.palette.push_back(Rgb{uint8_t((sum[0] + w / 2) / w), uint8_t((sum[1] + w / 2) / w), uint8_t((sum[2] + w / 2) / w)});
    }
    for (const Entry& e : hist) {
      int best = 0, best_d = INT32_MAX;
      for (size_t k = 0; k < out.palette.size(); ++k) {
        int dr = e.channel(0) - out.palette[k].r, dg = e.channel(1) - out.palette[k].g, db = e.channel(2) - out.palette[k].b;
        // Green differences weigh most: a step of 10 costs 400 in green, 300 in red and 200 in
        // blue.
        int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < best_d) best_d = d, best = int(k);
      }
      index_of[e.rgb] = uint8_t(best);
    }
  }
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) out.pixels[size_t(y) * out.width + x] = index_of[pack(source.at(x, y))];
  return out;
}

}  // namespace vic
