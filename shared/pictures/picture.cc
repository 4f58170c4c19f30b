#include "shared/pictures/picture.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace pictures {

Picture& Picture::Fill(int row, int fromCol, int toCol, uint8_t glyph, Colour colour) {
  if (row < 1 || row > kRows) return *this;
  for (int col = std::max(fromCol, 1); col <= std::min(toCol, kCols); ++col) {
    cells_[Index(row, col)] = Cell{glyph, colour};
  }
  return *this;
}

Picture& Picture::Text(int row, int col, std::string_view text, Colour colour) {
  for (char c : text) {
    Fill(row, col, col, static_cast<uint8_t>(c), colour);
    ++col;
  }
  return *this;
}

namespace {

constexpr int kCells = Picture::kRows * Picture::kCols;
constexpr int32_t kInf = std::numeric_limits<int32_t>::max() / 4;

// Attribute values of the encoder's state; colours 0-7 are themselves.
constexpr uint8_t kDefault = 8;  // after a reset: the terminal's own colour
constexpr uint8_t kUnknown = 9;  // not known (what came before the picture)
constexpr uint8_t kBoldUnknown = 2;

struct Attrs {
  uint8_t bold;
  uint8_t fg;
  uint8_t bg;
};

constexpr int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// What each step of the drawing costs, in bytes sent.
constexpr int32_t kGlyphCost = 1;
// "ESC [ row ; col H".
constexpr int32_t PlacementCost(int row, int col) { return 4 + Digits(row) + Digits(col); }
// "ESC [ n C": one digit for a jump of up to kLongestShortJump columns,
// two for a longer one (a row has fewer than 100 columns).
constexpr int kLongestShortJump = 9;
constexpr int32_t kShortJumpCost = 4;
constexpr int32_t kLongJumpCost = 5;

void AppendNumber(std::string& out, int n) {
  if (n >= 100) out += static_cast<char>('0' + n / 100);
  if (n >= 10) out += static_cast<char>('0' + n / 10 % 10);
  out += static_cast<char>('0' + n % 10);
}

// The shortest attribute setting that turns `from` into `to`; `ok` false
// when none does (an unknown or default value cannot be set).
std::string AttributeSetting(const Attrs& from, const Attrs& to, bool& ok) {
  std::string keep;
  bool keepOk = true;
  auto add = [](std::string& params, char a, char b) {
    if (!params.empty()) params += ';';
    params += a;
    if (b != 0) params += b;
  };
  if (to.bold != from.bold) {
    if (to.bold == 1) {
      add(keep, '1', 0);
    } else {
      keepOk = false;
    }
  }
  if (to.fg != from.fg) {
    if (to.fg < 8) {
      add(keep, '3', static_cast<char>('0' + to.fg));
    } else {
      keepOk = false;
    }
  }
  if (to.bg != from.bg) {
    if (to.bg < 8) {
      add(keep, '4', static_cast<char>('0' + to.bg));
    } else {
      keepOk = false;
    }
  }
  std::string reset = "0";
  bool resetOk = to.bold != kBoldUnknown && to.fg != kUnknown && to.bg != kUnknown;
  if (to.bold == 1) add(reset, '1', 0);
  if (to.fg < 8) add(reset, '3', static_cast<char>('0' + to.fg));
  if (to.bg < 8) add(reset, '4', static_cast<char>('0' + to.bg));
  ok = keepOk || resetOk;
  if (keepOk && keep.empty()) return {};
  const std::string& params = keepOk && (!resetOk || keep.size() <= reset.size()) ? keep : reset;
  return "\x1b[" + params + "m";
}

// What the dynamic programme remembers about a way of reaching a node.
enum NodeKind : uint8_t { kPlaced, kPending, kFloating, kFloatingIn };
// How a placed node was reached (bpPlaced): 0 by the glyph before it, 1 by
// a cursor placement, n + 1 by a jump of n columns.
constexpr uint8_t kByGlyph = 0;
constexpr uint8_t kByPlacement = 1;

struct Step {
  enum Kind : uint8_t { kWrite, kPlace, kRight } kind;
  uint8_t row, col, count;
  uint16_t from, to;
};

class Encoder {
 public:
  Encoder(const Picture& picture, const EncodeOptions& options)
      : picture_(picture), options_(options) {
    AssignLayers();
    BuildStates();
  }

  std::string Run();

 private:
  struct Boundary {
    std::vector<int32_t> pending, floating;
  };
  // Back-pointers of one row, kept only while that row is traced back.
  struct RowTrace {
    // Per column 1..81 (81: the write out of column 80) and state: how the
    // node after the glyph was reached, as source kind << 15 | source state.
    std::vector<uint16_t> written;
    std::vector<uint8_t> placed;    // per column 1..80: kByGlyph, ...
    std::vector<uint8_t> floating;  // per column 1..80: the node kind it came from
  };
  struct End {
    int32_t cost = kInf;
    int layer = 0, row = 0, col = 0;
    uint16_t state = 0;
  };

  void AssignLayers();
  void BuildStates();
  uint16_t StateOf(uint8_t bold, uint8_t fg, uint8_t bg) const {
    return static_cast<uint16_t>((bold * fgs_.size() + FgIndex(fg)) * bgs_.size() + BgIndex(bg));
  }
  std::size_t FgIndex(uint8_t fg) const {
    return static_cast<std::size_t>(std::find(fgs_.begin(), fgs_.end(), fg) - fgs_.begin());
  }
  std::size_t BgIndex(uint8_t bg) const {
    return static_cast<std::size_t>(std::find(bgs_.begin(), bgs_.end(), bg) - bgs_.begin());
  }
  void RunRow(int layer, int row, const Boundary& in, Boundary& out, RowTrace* trace);
  void TraceBack(std::vector<Step>& steps);

  const Picture::Cell& CellAt(int row, int col) const { return picture_.At(row, col); }
  int LayerOf(int row, int col) const { return layerOf_[(row - 1) * Picture::kCols + col - 1]; }

  const Picture& picture_;
  const EncodeOptions& options_;
  std::vector<int8_t> layerOf_;  // per cell; -1 for the cleared screen
  int layers_ = 1;
  std::vector<int> lastMust_;  // per layer: the last cell that layer must draw
  std::vector<uint8_t> fgs_, bgs_;
  std::vector<Attrs> states_;
  std::vector<int16_t> cost_;  // attribute setting from state a to b, or -1
  std::size_t n_ = 0;          // number of states
  uint16_t start_ = 0;
  End end_;
  std::vector<Boundary> boundaries_;  // input of each (layer, row)
};

void Encoder::AssignLayers() {
  std::vector<int> raw(kCells, -1);
  const auto& layers = options_.layers;
  for (int row = 1; row <= Picture::kRows; ++row) {
    for (int col = 1; col <= Picture::kCols; ++col) {
      const Picture::Cell& cell = CellAt(row, col);
      if (cell.glyph == 0 || (row == Picture::kRows && col == Picture::kCols)) continue;
      int layer = static_cast<int>(layers.size());
      for (std::size_t i = 0; i < layers.size() && layer == static_cast<int>(layers.size()); ++i) {
        for (const Colour& c : layers[i]) {
          bool match = cell.glyph == ' ' ? c.bg == cell.colour.bg : c == cell.colour;
          if (match) {
            layer = static_cast<int>(i);
            break;
          }
        }
      }
      raw[static_cast<std::size_t>((row - 1) * Picture::kCols + col - 1)] = layer;
    }
  }
  // Layers without cells are dropped; there is always at least one.
  std::vector<int> renumber(layers.size() + 1, -1);
  for (int l : raw) {
    if (l >= 0) renumber[static_cast<std::size_t>(l)] = 0;
  }
  layers_ = 0;
  for (int& r : renumber) {
    if (r == 0) r = layers_++;
  }
  layers_ = std::max(layers_, 1);
  layerOf_.assign(kCells, -1);
  lastMust_.assign(static_cast<std::size_t>(layers_), -1);
  for (int i = 0; i < kCells; ++i) {
    int l = raw[static_cast<std::size_t>(i)];
    if (l < 0) continue;
    int layer = renumber[static_cast<std::size_t>(l)];
    layerOf_[static_cast<std::size_t>(i)] = static_cast<int8_t>(layer);
    lastMust_[static_cast<std::size_t>(layer)] = i;
  }
}

void Encoder::BuildStates() {
  fgs_ = {kDefault, kUnknown};
  bgs_ = {kDefault, 0};
  for (int row = 1; row <= Picture::kRows; ++row) {
    for (int col = 1; col <= Picture::kCols; ++col) {
      const Picture::Cell& cell = CellAt(row, col);
      if (cell.glyph == 0) continue;
      uint8_t fg = static_cast<uint8_t>(cell.colour.fg & 7);
      uint8_t bg = static_cast<uint8_t>(cell.colour.bg & 7);
      if (cell.glyph != ' ' && FgIndex(fg) == fgs_.size()) fgs_.push_back(fg);
      if (BgIndex(bg) == bgs_.size()) bgs_.push_back(bg);
    }
  }
  n_ = 3 * fgs_.size() * bgs_.size();
  states_.resize(n_);
  for (uint8_t bold = 0; bold < 3; ++bold) {
    for (uint8_t fg : fgs_) {
      for (uint8_t bg : bgs_) states_[StateOf(bold, fg, bg)] = Attrs{bold, fg, bg};
    }
  }
  cost_.assign(n_ * n_, -1);
  for (std::size_t a = 0; a < n_; ++a) {
    for (std::size_t b = 0; b < n_; ++b) {
      bool ok = false;
      std::string setting = AttributeSetting(states_[a], states_[b], ok);
      if (ok) cost_[a * n_ + b] = static_cast<int16_t>(setting.size());
    }
  }
  start_ = StateOf(kBoldUnknown, kUnknown, 0);
}

void Encoder::RunRow(int layer, int row, const Boundary& in, Boundary& out, RowTrace* trace) {
  const std::size_t n = n_;
  const bool canJump = (options_.moves & static_cast<uint8_t>(Moves::kCursorRight)) != 0;
  const bool lastLayer = layer == layers_ - 1;
  // Placed nodes of every column of this row (for the jumps right).
  std::vector<int32_t> placed(static_cast<std::size_t>(Picture::kCols + 1) * n, kInf);
  std::vector<int32_t> arriving(n, kInf), pending(in.pending), floating(in.floating), next(n);
  std::vector<uint16_t> nextFrom(n);
  std::vector<int32_t> farBest(n, kInf);
  std::vector<uint8_t> farCol(n, 0);
  int runStart = 1;  // every column from here to the current one may be left alone
  if (trace != nullptr) {
    trace->written.assign(static_cast<std::size_t>(Picture::kCols + 2) * n, 0);
    trace->placed.assign(static_cast<std::size_t>(Picture::kCols + 1) * n, 0);
    trace->floating.assign(static_cast<std::size_t>(Picture::kCols + 1) * n, 0);
  }
  for (int col = 1; col <= Picture::kCols; ++col) {
    const int index = (row - 1) * Picture::kCols + col - 1;
    const int cellLayer = layerOf_[static_cast<std::size_t>(index)];
    const bool must = cellLayer == layer;
    int32_t* here = &placed[static_cast<std::size_t>(col) * n];
    if (col > 1) std::fill(pending.begin(), pending.end(), kInf);
    // Long jumps gain the column that is now just beyond a short jump's
    // reach.
    constexpr int kLongReach = kLongestShortJump + 1;
    if (canJump && col - kLongReach >= runStart) {
      const int32_t* from = &placed[static_cast<std::size_t>(col - kLongReach) * n];
      for (std::size_t s = 0; s < n; ++s) {
        if (from[s] < farBest[s]) {
          farBest[s] = from[s];
          farCol[s] = static_cast<uint8_t>(col - kLongReach);
        }
      }
    }
    const int32_t placeCost = PlacementCost(row, col);
    for (std::size_t s = 0; s < n; ++s) {
      int32_t best = arriving[s];
      uint8_t how = kByGlyph;
      if (floating[s] + placeCost < best) {
        best = floating[s] + placeCost;
        how = kByPlacement;
      }
      if (canJump) {
        for (int back = 1; back <= kLongestShortJump && col - back >= runStart; ++back) {
          int32_t c = placed[static_cast<std::size_t>(col - back) * n + s] + kShortJumpCost;
          if (c < best) {
            best = c;
            how = static_cast<uint8_t>(back + 1);
          }
        }
        if (farBest[s] + kLongJumpCost < best) {
          best = farBest[s] + kLongJumpCost;
          how = static_cast<uint8_t>(col - farCol[s] + 1);
        }
      }
      here[s] = best;
      uint8_t floatFrom = kFloatingIn;
      if (best < floating[s]) {
        floating[s] = best;
        floatFrom = kPlaced;
      }
      if (pending[s] < floating[s]) {
        floating[s] = pending[s];
        floatFrom = kPending;
      }
      if (trace != nullptr) {
        trace->placed[static_cast<std::size_t>(col) * n + s] = how;
        trace->floating[static_cast<std::size_t>(col) * n + s] = floatFrom;
      }
    }
    // The picture may end here: on the last layer, on or below the end row,
    // with nothing left to draw.
    if (trace == nullptr && lastLayer && row >= options_.endRow &&
        index > lastMust_[static_cast<std::size_t>(layer)]) {
      for (std::size_t s = 0; s < n; ++s) {
        if (here[s] < end_.cost) end_ = End{here[s], layer, row, col, static_cast<uint16_t>(s)};
      }
    }
    // A glyph here: the cell's own, or, on a cell a later layer draws, the
    // cell's glyph in whatever attributes are current.
    std::fill(next.begin(), next.end(), kInf);
    const bool lastCell = row == Picture::kRows && col == Picture::kCols;  // would scroll
    if (!lastCell) {
      const Picture::Cell& cell = CellAt(row, col);
      const bool free = cellLayer > layer;
      const bool space = cell.glyph == 0 || cell.glyph == ' ';
      const uint8_t bg = static_cast<uint8_t>(cell.glyph == 0 ? 0 : cell.colour.bg & 7);
      const std::size_t bgIdx = BgIndex(bg);
      const uint16_t exact =
          space ? 0
                : StateOf(cell.colour.bold ? 1 : 0, static_cast<uint8_t>(cell.colour.fg & 7), bg);
      for (std::size_t t = 0; t < n; ++t) {
        bool fits = space ? t % bgs_.size() == bgIdx : t == exact;
        if (!fits && !free) continue;
        int32_t best = kInf;
        uint16_t from = 0;
        for (std::size_t s = 0; s < n; ++s) {
          int32_t setting = fits ? cost_[s * n + t] : (s == t ? 0 : -1);
          if (setting < 0) continue;
          int32_t a = here[s] + setting;
          if (a < best) {
            best = a;
            from = static_cast<uint16_t>(s);
          }
          int32_t p = pending[s] + setting;
          if (p < best) {
            best = p;
            from = static_cast<uint16_t>(0x8000u | s);
          }
        }
        next[t] = best + kGlyphCost;
        nextFrom[t] = from;
      }
    }
    if (trace != nullptr) {
      std::copy(nextFrom.begin(), nextFrom.end(),
                trace->written.begin() + static_cast<std::ptrdiff_t>((col + 1) * n));
    }
    // Leaving the cell alone.
    if (must) {
      std::fill(floating.begin(), floating.end(), kInf);
      std::fill(farBest.begin(), farBest.end(), kInf);
      runStart = col + 1;
    }
    arriving.swap(next);
  }
  out.floating = floating;
  out.pending = arriving;  // glyphs in column 80 wrap into the next row
}

void Encoder::TraceBack(std::vector<Step>& steps) {
  const std::size_t n = n_;
  int layer = end_.layer, row = end_.row, col = end_.col;
  NodeKind kind = kPlaced;
  std::size_t s = end_.state;
  RowTrace trace;
  Boundary scratch;
  auto load = [&] {
    RunRow(layer, row, boundaries_[static_cast<std::size_t>(layer * Picture::kRows + row - 1)],
           scratch, &trace);
  };
  load();
  for (;;) {
    if (col == Picture::kCols + 1) {
      // Only the glyph of column 80 or the floating node leave a row.
      if (kind == kFloating) {
        col = Picture::kCols;
        continue;
      }
      uint16_t from = trace.written[static_cast<std::size_t>(col) * n + s];
      steps.push_back(Step{Step::kWrite, static_cast<uint8_t>(row), Picture::kCols, 1,
                           static_cast<uint16_t>(from & 0x7fff), static_cast<uint16_t>(s)});
      col = Picture::kCols;
      kind = (from & 0x8000) ? kPending : kPlaced;
      s = from & 0x7fff;
      continue;
    }
    if (kind == kPlaced) {
      uint8_t how = trace.placed[static_cast<std::size_t>(col) * n + s];
      if (how == kByGlyph) {
        uint16_t from = trace.written[static_cast<std::size_t>(col) * n + s];
        steps.push_back(Step{Step::kWrite, static_cast<uint8_t>(row), static_cast<uint8_t>(col - 1),
                             1, static_cast<uint16_t>(from & 0x7fff), static_cast<uint16_t>(s)});
        col -= 1;
        kind = (from & 0x8000) ? kPending : kPlaced;
        s = from & 0x7fff;
      } else if (how == kByPlacement) {
        steps.push_back(
            Step{Step::kPlace, static_cast<uint8_t>(row), static_cast<uint8_t>(col), 0, 0, 0});
        kind = kFloatingIn;
      } else {
        int count = how - 1;
        steps.push_back(Step{Step::kRight, static_cast<uint8_t>(row), static_cast<uint8_t>(col),
                             static_cast<uint8_t>(count), 0, 0});
        col -= count;
      }
    } else if (kind == kFloating) {
      uint8_t from = trace.floating[static_cast<std::size_t>(col) * n + s];
      kind = static_cast<NodeKind>(from);
    } else {
      // Pending (column 1 only) or floating on arrival: from the row before.
      if (kind == kFloatingIn && col > 1) {
        col -= 1;
        kind = kFloating;
        continue;
      }
      if (row == 1 && kind == kFloatingIn) {
        if (layer == 0) break;  // the start
        layer -= 1;
        row = Picture::kRows;
      } else {
        row -= 1;
      }
      col = Picture::kCols + 1;
      kind = kind == kPending ? kPlaced : kFloating;
      load();
    }
  }
}

std::string Encoder::Run() {
  const std::size_t n = n_;
  boundaries_.assign(static_cast<std::size_t>(layers_ * Picture::kRows), Boundary{});
  Boundary b{std::vector<int32_t>(n, kInf), std::vector<int32_t>(n, kInf)};
  b.floating[start_] = 0;
  for (int layer = 0; layer < layers_; ++layer) {
    std::fill(b.pending.begin(), b.pending.end(), kInf);
    for (int row = 1; row <= Picture::kRows; ++row) {
      boundaries_[static_cast<std::size_t>(layer * Picture::kRows + row - 1)] = b;
      Boundary out;
      RunRow(layer, row, b, out, nullptr);
      b = std::move(out);
    }
  }
  std::vector<Step> steps;
  TraceBack(steps);
  boundaries_.clear();
  boundaries_.shrink_to_fit();
  std::reverse(steps.begin(), steps.end());

  std::string out(kPictureStart);
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kPlace:
        out += "\x1b[";
        AppendNumber(out, step.row);
        out += ';';
        AppendNumber(out, step.col);
        out += 'H';
        break;
      case Step::kRight:
        out += "\x1b[";
        AppendNumber(out, step.count);
        out += 'C';
        break;
      case Step::kWrite: {
        bool ok = false;
        out += AttributeSetting(states_[step.from], states_[step.to], ok);
        uint8_t glyph = CellAt(step.row, step.col).glyph;
        out += static_cast<char>(glyph == 0 ? ' ' : glyph);
        break;
      }
    }
  }
  out += kPictureEnd;
  return out;
}

}  // namespace

std::string EncodePicture(const Picture& picture, const EncodeOptions& options) {
  return Encoder(picture, options).Run();
}

namespace {

std::vector<FixedPicture>& Registry() {
  static std::vector<FixedPicture> pictures;
  return pictures;
}

}  // namespace

Described::Described(std::vector<FixedPicture> pictures) {
  for (FixedPicture& picture : pictures) Registry().push_back(std::move(picture));
}

const std::vector<FixedPicture>& DescribedPictures() { return Registry(); }

}  // namespace pictures
