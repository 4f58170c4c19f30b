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

// What the drawing's sequences cost, in bytes sent.
constexpr int32_t kGlyphCost = 1;
// "ESC [ row ; col H".
constexpr int32_t PlacementCost(int row, int col) { return 4 + Digits(row) + Digits(col); }

// The cursor moves the encoder may use: each takes the cursor some columns
// to the right within its row, "ESC [ n <final>", over a range of n that
// costs the same for every n in it. A range that reaches back to the row's
// start is followed as the cheapest place so far; any other is tried column
// by column, nearest first.
struct CursorMove {
  Moves option;           // allowed when EncodeOptions::moves has it
  int shortest, longest;  // columns moved
  int32_t cost;
  char final;
};
constexpr CursorMove kCursorMoves[] = {
    {Moves::kCursorRight, 1, 9, 4, 'C'},
    {Moves::kCursorRight, 10, Picture::kCols - 1, 5, 'C'},
};
constexpr bool CostsAsWritten(const CursorMove& m) {
  return m.shortest >= 1 && m.shortest <= m.longest && m.longest < Picture::kCols &&
         Digits(m.shortest) == Digits(m.longest) && m.cost == 3 + Digits(m.longest);
}
static_assert(std::all_of(std::begin(kCursorMoves), std::end(kCursorMoves), CostsAsWritten));
constexpr bool ReachesRowStart(const CursorMove& m) { return m.longest >= Picture::kCols - 1; }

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

// Where the cursor is at a node of the dynamic programme, which is a column
// of a row and the attributes.
enum NodeKind : uint8_t {
  kPlaced,    // on the column
  kPending,   // column 1 only: after a glyph in column 80 of the row before
  kFloating,  // anywhere: the next sequence places it
};

// The encoder's moves from node to node.
enum class Move : uint8_t {
  kGlyph,   // an attribute setting (cost_) and the cell's glyph: from placed or
            // pending to placed one column on (column 81: pending in the next row)
  kPlace,   // "ESC [ row ; col H": from floating to placed
  kCursor,  // one of kCursorMoves: from placed to placed further right
  kNone,    // nothing sent: placed or pending to floating, or floating past a
            // cell that need not be drawn
};

// How a node was reached: the move, and the node of the same row it left
// (column 0: floating from the row before).
struct Back {
  Move move = Move::kNone;
  NodeKind kind = kFloating;
  uint8_t col = 0;
  uint8_t cursorMove = 0;  // Move::kCursor: its index in kCursorMoves
  uint16_t state = 0;
};

// The cheapest way into a node found so far; of equal ones the first offered.
struct Best {
  int32_t cost;
  Back back;
  void Offer(int32_t c, const Back& b) {
    if (c < cost) {
      cost = c;
      back = b;
    }
  }
};

// One move of the drawing as traced back: `back` leads to column `col` of
// `row` in attributes `state`.
struct Step {
  Back back;
  uint8_t row, col;
  uint16_t state;
};

class Encoder {
 public:
  Encoder(const Picture& picture, const EncodeOptions& options)
      : picture_(picture), options_(options) {
    AssignLayers();
    BuildStates();
    for (std::size_t m = 0; m < std::size(kCursorMoves); ++m) {
      if ((options_.moves & static_cast<uint8_t>(kCursorMoves[m].option)) != 0) {
        cursorMoves_.push_back(static_cast<uint8_t>(m));
      }
    }
  }

  std::string Run();

 private:
  struct Boundary {
    std::vector<int32_t> pending, floating;
  };
  // Back-pointers of one row, kept only while that row is traced back.
  struct RowTrace {
    std::size_t n = 0;
    std::vector<Back> placed;    // per column 1..81 (81: the glyph of column 80) and state
    std::vector<Back> floating;  // per column 1..80 and state
    const Back& At(NodeKind kind, int col, std::size_t state) const {
      const std::vector<Back>& backs = kind == kPlaced ? placed : floating;
      return backs[static_cast<std::size_t>(col) * n + state];
    }
  };
  struct End {
    int32_t cost = kInf;
    int layer = 0, row = 0, col = 0;
    uint16_t state = 0;
  };
  // The cheapest placed node of a cursor move's range, per state.
  struct Reach {
    int32_t cost = kInf;
    uint8_t col = 0;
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
  std::vector<uint8_t> cursorMoves_;  // the kCursorMoves the options allow
  std::vector<int8_t> layerOf_;       // per cell; -1 for the cleared screen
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
  const bool lastLayer = layer == layers_ - 1;
  // Placed nodes of every column of this row (for the cursor moves).
  std::vector<int32_t> placed(static_cast<std::size_t>(Picture::kCols + 1) * n, kInf);
  std::vector<int32_t> arriving(n, kInf), floating(in.floating), next(n), leaving(n);
  std::vector<Back> arrivingBack(n), nextBack(n);
  std::vector<Reach> reach(std::size(kCursorMoves) * n);
  int runStart = 1;  // every column from here to the current one may be left alone
  if (trace != nullptr) {
    trace->n = n;
    trace->placed.assign(static_cast<std::size_t>(Picture::kCols + 2) * n, Back{});
    trace->floating.assign(static_cast<std::size_t>(Picture::kCols + 1) * n, Back{});
  }
  for (int col = 1; col <= Picture::kCols; ++col) {
    const int index = (row - 1) * Picture::kCols + col - 1;
    const int cellLayer = layerOf_[static_cast<std::size_t>(index)];
    const bool must = cellLayer == layer;
    const uint8_t at = static_cast<uint8_t>(col);
    int32_t* here = &placed[static_cast<std::size_t>(col) * n];
    // Moves whose range reaches back to the row's start gain the column now
    // at their shortest distance.
    for (uint8_t m : cursorMoves_) {
      const int from = col - kCursorMoves[m].shortest;
      if (!ReachesRowStart(kCursorMoves[m]) || from < runStart) continue;
      const int32_t* source = &placed[static_cast<std::size_t>(from) * n];
      Reach* best = &reach[m * n];
      for (std::size_t s = 0; s < n; ++s) {
        if (source[s] < best[s].cost) best[s] = Reach{source[s], static_cast<uint8_t>(from)};
      }
    }
    const int32_t placeCost = PlacementCost(row, col);
    for (std::size_t s = 0; s < n; ++s) {
      const uint16_t state = static_cast<uint16_t>(s);
      Best toPlaced{arriving[s], arrivingBack[s]};
      toPlaced.Offer(floating[s] + placeCost,
                     Back{Move::kPlace, kFloating, static_cast<uint8_t>(col - 1), 0, state});
      for (uint8_t m : cursorMoves_) {
        const CursorMove& move = kCursorMoves[m];
        if (ReachesRowStart(move)) {
          const Reach& r = reach[m * n + s];
          toPlaced.Offer(r.cost + move.cost, Back{Move::kCursor, kPlaced, r.col, m, state});
          continue;
        }
        for (int from = col - move.shortest; from >= col - move.longest && from >= runStart;
             --from) {
          toPlaced.Offer(placed[static_cast<std::size_t>(from) * n + s] + move.cost,
                         Back{Move::kCursor, kPlaced, static_cast<uint8_t>(from), m, state});
        }
      }
      here[s] = toPlaced.cost;
      Best toFloating{floating[s],
                      Back{Move::kNone, kFloating, static_cast<uint8_t>(col - 1), 0, state}};
      toFloating.Offer(here[s], Back{Move::kNone, kPlaced, at, 0, state});
      if (col == 1) toFloating.Offer(in.pending[s], Back{Move::kNone, kPending, at, 0, state});
      floating[s] = toFloating.cost;
      if (trace != nullptr) {
        trace->placed[static_cast<std::size_t>(col) * n + s] = toPlaced.back;
        trace->floating[static_cast<std::size_t>(col) * n + s] = toFloating.back;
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
    // A glyph here, from the placed node or, in column 1, the pending one:
    // the cell's own, or, on a cell a later layer draws, the cell's glyph in
    // whatever attributes are current.
    std::fill(next.begin(), next.end(), kInf);
    const bool lastCell = row == Picture::kRows && col == Picture::kCols;  // would scroll
    if (!lastCell) {
      const int32_t* from = here;
      if (col == 1) {
        for (std::size_t s = 0; s < n; ++s) leaving[s] = std::min(here[s], in.pending[s]);
        from = leaving.data();
      }
      auto kindOf = [&](std::size_t s) {
        return col == 1 && in.pending[s] < here[s] ? kPending : kPlaced;
      };
      const Picture::Cell& cell = CellAt(row, col);
      const bool free = cellLayer > layer;
      const bool space = cell.glyph == 0 || cell.glyph == ' ';
      const uint8_t bg = static_cast<uint8_t>(cell.glyph == 0 ? 0 : cell.colour.bg & 7);
      const std::size_t bgIdx = BgIndex(bg);
      const uint16_t exact =
          space ? 0
                : StateOf(cell.colour.bold ? 1 : 0, static_cast<uint8_t>(cell.colour.fg & 7), bg);
      for (std::size_t t = 0; t < n; ++t) {
        const bool fits = space ? t % bgs_.size() == bgIdx : t == exact;
        if (!fits && !free) continue;
        int32_t best = kInf;
        std::size_t source = t;
        if (!fits) {
          best = std::min(best, from[t]);  // the attributes stay
        } else {
          for (std::size_t s = 0; s < n; ++s) {
            const int32_t setting = cost_[s * n + t];
            if (setting >= 0 && from[s] + setting < best) {
              best = from[s] + setting;
              source = s;
            }
          }
        }
        next[t] = best + kGlyphCost;
        nextBack[t] = Back{Move::kGlyph, kindOf(source), at, 0, static_cast<uint16_t>(source)};
      }
    }
    // Leaving the cell alone.
    if (must) {
      std::fill(floating.begin(), floating.end(), kInf);
      std::fill(reach.begin(), reach.end(), Reach{});
      runStart = col + 1;
    }
    arriving.swap(next);
    arrivingBack.swap(nextBack);
  }
  if (trace != nullptr) {
    std::copy(arrivingBack.begin(), arrivingBack.end(),
              trace->placed.begin() + static_cast<std::ptrdiff_t>((Picture::kCols + 1) * n));
  }
  out.floating = floating;
  out.pending = arriving;  // glyphs in column 80 wrap into the next row
}

void Encoder::TraceBack(std::vector<Step>& steps) {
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
    if (kind == kPending) {  // from the glyph in column 80 of the row before
      row -= 1;
      col = Picture::kCols + 1;
      kind = kPlaced;
      load();
      continue;
    }
    if (kind == kFloating && col == 0) {  // from the row before, or the start
      if (row == 1) {
        if (layer == 0) break;
        layer -= 1;
        row = Picture::kRows;
      } else {
        row -= 1;
      }
      col = Picture::kCols;
      load();
      continue;
    }
    const Back& back = trace.At(kind, col, s);
    if (back.move != Move::kNone) {
      steps.push_back(Step{back, static_cast<uint8_t>(row), static_cast<uint8_t>(col),
                           static_cast<uint16_t>(s)});
    }
    kind = back.kind;
    col = back.col;
    s = back.state;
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
    const Back& back = step.back;
    switch (back.move) {
      case Move::kGlyph: {
        bool ok = false;
        out += AttributeSetting(states_[back.state], states_[step.state], ok);
        uint8_t glyph = CellAt(step.row, back.col).glyph;
        out += static_cast<char>(glyph == 0 ? ' ' : glyph);
        break;
      }
      case Move::kPlace:
        out += "\x1b[";
        AppendNumber(out, step.row);
        out += ';';
        AppendNumber(out, step.col);
        out += 'H';
        break;
      case Move::kCursor:
        out += "\x1b[";
        AppendNumber(out, step.col - back.col);
        out += kCursorMoves[back.cursorMove].final;
        break;
      case Move::kNone:
        break;
    }
  }
  out += options_.endOnBlack ? kPictureEndOnBlack : kPictureEnd;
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
