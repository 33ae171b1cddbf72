#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "picture.h"

namespace tamarel {

// Resamples a picture with the triangle (linear) filter, one source row at a
// time: only the reduced picture and a few rows of sums are held, never the
// source. The triangle is widened by the reduction factor when shrinking, so
// every source pixel counts. Rows of a picture already at the size asked for
// are copied unchanged.
class TriangleResampler {
  public:
    TriangleResampler(Size from, Size to, int channels);

    // The next source row, from.width * channels bytes; rows come top to bottom.
    void push_row(const std::uint8_t* row);

    // The resampled picture; complete once every source row has been pushed.
    Picture take();

  private:
    // The source samples that make one output sample, and their weights.
    struct Taps {
        int first = 0;
        int count = 0;
        int weight_offset = 0;  // into weights_
    };
    static void plan_axis(int from, int to, std::vector<Taps>& taps, std::vector<float>& weights);
    void emit_row(int y, const std::vector<float>& sums);

    Size from_;
    Size to_;
    int channels_;
    bool same_size_;
    std::vector<Taps> columns_;
    std::vector<float> column_weights_;
    std::vector<Taps> rows_;
    std::vector<float> row_weights_;

    int next_source_row_ = 0;
    int next_output_row_ = 0;
    std::vector<float> filtered_;             // current source row, resampled across
    std::deque<std::vector<float>> pending_;  // sums of rows next_output_row_ onwards
    std::vector<std::vector<float>> spare_;   // finished sum rows, reused
    Picture out_;
};

// Resamples a whole picture in memory.
Picture resample_triangle(const Picture& picture, Size to);

}  // namespace tamarel
