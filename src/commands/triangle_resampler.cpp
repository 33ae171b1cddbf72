/*
 * Shrinks or enlarges a picture in two passes, across and then down, staying in float until the
 * final rounding. The constructor works out the weights of both axes once; when the sizes differ,
 * push_row filters its row to the output width, adds it, weighted, to the output rows still open,
 * and emits those it completes. The row counters and the queue of sums advance together, so source
 * rows must come in order, and take comes last.
 */
#include "triangle_resampler.h"

#include <algorithm>
#include <cmath>

namespace tamarel {

// Positions are in source coordinates, with sample s centered at s + 0.5. From 4 to 2, scale and
// support are both 2: output 0 is centered at 1, sources 0 to 2 weigh 0.75, 0.75 and 0.25, and
// source 3 comes to -0.25 and is dropped. Dividing by their sum, 1.75, leaves about 0.43, 0.43 and
// 0.14.
void TriangleResampler::plan_axis(int from, int to, std::vector<Taps>& taps,
                                  std::vector<float>& weights) {
    const double scale = static_cast<double>(from) / to;
    // When enlarging, the half width stays at one sample; a triangle as narrow as the scale could
    // fall between two samples.
    const double support = std::max(scale, 1.0);  // the triangle's half width, in source samples
    taps.resize(to);
    weights.clear();
    for (int i = 0; i < to; ++i) {
        const double center = (i + 0.5) * scale;
        int first = std::max(0, static_cast<int>(std::floor(center - support)));
        int last = std::min(from - 1, static_cast<int>(std::ceil(center + support)));
        Taps& t = taps[i];
        t.weight_offset = static_cast<int>(weights.size());
        // The nearest source sample is always within half a sample of the
        // center, so at least one weight is positive.
        double total = 0;
        int kept_first = -1;
        int kept_last = -1;
        for (int s = first; s <= last; ++s) {
            const double w = 1.0 - std::abs((s + 0.5 - center) / support);
            if (w <= 0) {
                if (kept_first >= 0) break;
                continue;
            }
            if (kept_first < 0) kept_first = s;
            kept_last = s;
            weights.push_back(static_cast<float>(w));
            total += w;
        }
        t.first = kept_first;
        t.count = kept_last - kept_first + 1;
        // Weights that add up to 1 keep the brightness even at the edges, where the window is cut
        // short.
        for (int k = 0; k < t.count; ++k) weights[t.weight_offset + k] /= static_cast<float>(total);
    }
}

TriangleResampler::TriangleResampler(Size from, Size to, int channels)
    : from_(from),
      to_(to),
      channels_(channels),
      same_size_(from == to),
      out_(Picture::blank(to, channels)) {
    if (same_size_) return;
    plan_axis(from.width, to.width, columns_, column_weights_);
    plan_axis(from.height, to.height, rows_, row_weights_);
    filtered_.resize(static_cast<std::size_t>(to.width) * channels);
}

namespace {

// Across one row; the channel count is a template argument so that the inner
// loop unrolls.
template <int C>
void filter_row(const std::uint8_t* src, float* dst, int width, const auto& columns,
                const float* weights) {
    for (int x = 0; x < width; ++x) {
        const auto& t = columns[x];
        const std::uint8_t* s = src + static_cast<std::size_t>(t.first) * C;
        const float* w = weights + t.weight_offset;
        float acc[C] = {};
        for (int k = 0; k < t.count; ++k, s += C) {
            for (int c = 0; c < C; ++c) acc[c] += w[k] * s[c];
        }
        for (int c = 0; c < C; ++c) dst[c] = acc[c];
        dst += C;
    }
}

}  // namespace

void TriangleResampler::push_row(const std::uint8_t* row) {
    const int j = next_source_row_++;
    if (j >= from_.height) return;
    if (same_size_) {
        std::copy_n(row, out_.row_bytes(), out_.row(j));
        return;
    }
    switch (channels_) {
        case 1:
            filter_row<1>(row, filtered_.data(), to_.width, columns_, column_weights_.data());
            break;
        case 2:
            filter_row<2>(row, filtered_.data(), to_.width, columns_, column_weights_.data());
            break;
        case 3:
            filter_row<3>(row, filtered_.data(), to_.width, columns_, column_weights_.data());
            break;
        default:
            filter_row<4>(row, filtered_.data(), to_.width, columns_, column_weights_.data());
            break;
    }

    // Add this row to every output row whose window holds it; windows move
    // down monotonically, so the rows concerned are a run from the first pending one.
    const std::size_t n = filtered_.size();
    for (int y = next_output_row_; y < to_.height && rows_[y].first <= j; ++y) {
        // The front of pending_ belongs to next_output_row_, so slot 0 is the oldest unfinished
        // row.
        const std::size_t slot = static_cast<std::size_t>(y - next_output_row_);
        while (pending_.size() <= slot) {
            if (spare_.empty()) {
                pending_.emplace_back(n, 0.0f);
            } else {
                pending_.push_back(std::move(spare_.back()));
                spare_.pop_back();
                // A recycled row still holds the sums of one already emitted.
                std::fill(pending_.back().begin(), pending_.back().end(), 0.0f);
            }
        }
        const Taps& t = rows_[y];
        if (j >= t.first + t.count) continue;
        const float w = row_weights_[t.weight_offset + (j - t.first)];
        float* sums = pending_[slot].data();
        const float* f = filtered_.data();
        for (std::size_t i = 0; i < n; ++i) sums[i] += w * f[i];
    }

    // An output row is finished once j reaches the last source row of its window. From 2 rows to
    // 4, the first push emits output 0 and the second emits the other three.
    while (next_output_row_ < to_.height && !pending_.empty()) {
        const Taps& t = rows_[next_output_row_];
        if (t.first + t.count - 1 > j) break;
        emit_row(next_output_row_, pending_.front());
        spare_.push_back(std::move(pending_.front()));
        pending_.pop_front();
        ++next_output_row_;
    }
}

void TriangleResampler::emit_row(int y, const std::vector<float>& sums) {
    std::uint8_t* out = out_.row(y);
    for (std::size_t i = 0; i < sums.size(); ++i) {
        // The cast truncates, so adding a half rounds to nearest: 127.6 becomes 128.1 and is
        // stored as 128. The clamp keeps the value within a byte.
        const float v = sums[i] + 0.5f;
        out[i] = static_cast<std::uint8_t>(v <= 0.0f ? 0.0f : (v >= 255.0f ? 255.0f : v));
    }
}

// Moves the picture out, so call it once, after the last push_row.
Picture TriangleResampler::take() { return std::move(out_); }

Picture resample_triangle(const Picture& picture, Size to) {
    TriangleResampler resampler(picture.size, to, picture.channels);
    for (int y = 0; y < picture.size.height; ++y) resampler.push_row(picture.row(y));
    return resampler.take();
}

}  // namespace tamarel
