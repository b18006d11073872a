#include "vcl/Graphics.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "vcl/Bmp.h"
#include "vcl/Framebuffer.h"

namespace vcl {

void TBitmap::Assign(const TBitmap* Source) {
  if (Source == this) return;
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  FWidth = Source->FWidth;
  FHeight = Source->FHeight;
  FRowStep = Source->FRowStep;
  FOwned = Source->FOwned;
  FUnread = Source->FUnread;
  FUnreadName = Source->FUnreadName;
  FDoubleResources = Source->FDoubleResources;
  FDoubleName = Source->FDoubleName;
  FDoubleSize = Source->FDoubleSize;
  FResampled = Source->FResampled;
  FDrawnWidth = Source->FDrawnWidth;
  FDrawnHeight = Source->FDrawnHeight;
  if (FOwned.empty()) {
    FTopRow = Source->FTopRow;
  } else {
    // The same row of this copy as the source's top row is of its own.
    FTopRow = FOwned.data() + (Source->FTopRow - Source->FOwned.data());
  }
}

TBitmap& TBitmap::operator=(TBitmap&& Other) noexcept {
  if (&Other == this) return *this;
  FWidth = std::exchange(Other.FWidth, 0);
  FHeight = std::exchange(Other.FHeight, 0);
  FTopRow = std::exchange(Other.FTopRow, nullptr);
  FRowStep = std::exchange(Other.FRowStep, 0);
  FOwned = std::move(Other.FOwned);  // a vector's move keeps its data where it is
  FUnread = std::exchange(Other.FUnread, nullptr);
  FUnreadName = std::move(Other.FUnreadName);
  FDoubleResources = std::exchange(Other.FDoubleResources, nullptr);
  FDoubleName = std::move(Other.FDoubleName);
  FDoubleSize = std::move(Other.FDoubleSize);
  FResampled = std::move(Other.FResampled);
  FDrawnWidth = std::exchange(Other.FDrawnWidth, 0);
  FDrawnHeight = std::exchange(Other.FDrawnHeight, 0);
  Other.FOwned.clear();
  return *this;
}

void TBitmap::SetSize(int Width, int Height) {
  if (Width <= 0 || Height <= 0) Width = Height = 0;
  FWidth = Width;
  FHeight = Height;
  FRowStep = static_cast<std::ptrdiff_t>(Width) * 3;
  FOwned.assign(static_cast<size_t>(Width) * Height * 3, 0);
  FTopRow = FOwned.data();
  FUnread = nullptr;
  ForgetOtherSizes();
}

void TBitmap::LoadFromBytes(TBytes Data) { Load(Data, false); }

void TBitmap::LoadFromLastingBytes(TBytes Data) { Load(Data, true); }

void TBitmap::Load(TBytes Data, bool Borrow) {
  const TBmpLayout L = ParseBmp(Data);
  const std::size_t Size = L.Stride * L.Height;
  const std::uint8_t* Rows = Data.data() + L.Offset;
  if (Borrow) {
    FOwned.clear();
    FOwned.shrink_to_fit();
  } else {
    FOwned.assign(Rows, Rows + Size);
    Rows = FOwned.data();
  }
  FWidth = L.Width;
  FHeight = L.Height;
  const auto Stride = static_cast<std::ptrdiff_t>(L.Stride);
  FTopRow = L.TopDown ? Rows : Rows + (L.Height - 1) * Stride;
  FRowStep = L.TopDown ? Stride : -Stride;
  FUnread = nullptr;
  ForgetOtherSizes();
}

void TBitmap::LoadFromResource(const TResourceSource& Resources, const std::string& Name) {
  const TResourceSource::THead Head = Resources.FindHead(Name);
  if (!Head.Head.data()) throw EReadError("Resource " + Name + " not found");
  const TBmpLayout L = ParseBmpHeader(Head.Head, Head.Size);
  FOwned.clear();
  FOwned.shrink_to_fit();
  FWidth = L.Width;
  FHeight = L.Height;
  FTopRow = nullptr;
  FRowStep = 0;
  ForgetOtherSizes();
  FUnread = &Resources;
  FUnreadName = Name;
}

void TBitmap::FindRows() const {
  const TBytes Data = FUnread->Find(FUnreadName);
  const TBmpLayout L = ParseBmp(Data);
  if (L.Width != FWidth || L.Height != FHeight)
    throw EReadError("Resource " + FUnreadName + " is damaged");
  const auto Stride = static_cast<std::ptrdiff_t>(L.Stride);
  const std::uint8_t* Rows = Data.data() + L.Offset;
  FTopRow = L.TopDown ? Rows : Rows + (L.Height - 1) * Stride;
  FRowStep = L.TopDown ? Stride : -Stride;
  FUnread = nullptr;
}

void TBitmap::ForgetOtherSizes() {
  FDoubleResources = nullptr;
  FDrawnWidth = FDrawnHeight = 0;
  FDoubleName.clear();
  FDoubleSize.reset();
  FResampled.reset();
}

void TBitmap::SetDoubleSizeSource(const TResourceSource* Resources, std::string Name) {
  FDoubleResources = Resources;
  FDoubleName = std::move(Name);
  FDoubleSize.reset();
  FResampled.reset();
}

const TBitmap& TBitmap::ResampleSource() const {
  if (!FDoubleSize && FDoubleResources) {
    if (FDoubleResources->FindHead(FDoubleName).Head.data()) {
      auto Double = std::make_shared<TBitmap>();
      if (FDoubleResources->Lasting())
        Double->LoadFromResource(*FDoubleResources, FDoubleName);
      else
        Double->LoadFromBytes(FDoubleResources->Find(FDoubleName));
      FDoubleSize = std::move(Double);
    }
    FDoubleResources = nullptr;  // looked for once, found or not
  }
  return FDoubleSize ? *FDoubleSize : *this;
}

const TBitmap* TBitmap::Ready(int Width, int Height) const {
  if ((Width == FWidth && Height == FHeight) || Empty()) return this;
  const TBitmap& Best = ResampleSource();
  if (Width == Best.FWidth && Height == Best.FHeight) return &Best;
  if (FResampled && FResampled->FWidth == Width && FResampled->FHeight == Height)
    return FResampled.get();
  return nullptr;
}

namespace {

// Rows handed over, copied into a picture of that size.
class TRowsInto final : public TRowSink {
 public:
  explicit TRowsInto(TBitmap& Picture) : Picture(Picture) {}
  void Take(int Y, const std::uint8_t* Row) override {
    std::memcpy(Picture.Row(Y), Row, static_cast<std::size_t>(Picture.Width()) * 3);
  }

 private:
  TBitmap& Picture;
};

}  // namespace

// The size kept is made from the source's rows as its resource hands them out, so that no
// unpacked copy of the source (four times the pixels at 1.5x) stays beside it.
const TBitmap& TBitmap::ForDevice(int Width, int Height) const {
  if (const TBitmap* Made = Ready(Width, Height)) return *Made;
  auto Made = std::make_shared<TBitmap>();
  Made->SetSize(Width, Height);
  TRowsInto Into(*Made);
  ResampledRows(Width, Height, 0, Height, Into);
  FResampled = std::move(Made);
  return *FResampled;
}

// Each target pixel's share of the source along one axis: Taps weights (the same number for
// every pixel, zeros where it takes from fewer) from source pixel First on.
struct TResampleAxis {
  int Taps = 0;
  std::vector<int> First;
  std::vector<std::uint32_t> Weights;  // Taps per target pixel
  // Across, where there are two or three taps, none of them a whole one: for each tap, its
  // weights for each of a row's values (three to a pixel, the same three times).
  std::vector<std::uint16_t> Spread;
};

namespace {

// Resampling in fixed point. Weights are fractions of kOne, and a target pixel's weights along an
// axis add up to exactly kOne, so a flat area keeps exactly its colour. A row resampled across
// is held with kFraction bits below the point, which leaves the sums down a column in 32 bits.
constexpr int kWeightBits = 16;
constexpr std::uint32_t kOne = 1u << kWeightBits;
constexpr int kFraction = 8;

// Area-averaging where Target < Source (each target pixel is the mean of the source span it
// covers), linear interpolation between pixel centres where it grows.
TResampleAxis AxisTaps(int Source, int Target) {
  const double Ratio = static_cast<double>(Source) / Target;
  // Target pixel I's first source pixel and the shares of it and those after it.
  std::vector<double> Shares;
  auto SharesOf = [&](int I) {
    Shares.clear();
    if (Ratio >= 1) {
      const double Start = I * Ratio, End = (I + 1) * Ratio;
      for (int J = static_cast<int>(Start); J < Source && J < End; ++J)
        Shares.push_back((std::min<double>(J + 1, End) - std::max<double>(J, Start)) / Ratio);
      return static_cast<int>(Start);
    }
    const double Centre = std::clamp((I + 0.5) * Ratio - 0.5, 0.0, Source - 1.0);
    const int First = std::min(static_cast<int>(Centre), Source - 1);
    Shares.push_back(1 - (Centre - First));
    if (First + 1 < Source) Shares.push_back(Centre - First);
    return First;
  };
  TResampleAxis Axis;
  for (int I = 0; I < Target; ++I) {
    SharesOf(I);
    Axis.Taps = std::max(Axis.Taps, static_cast<int>(Shares.size()));
  }
  Axis.Taps = std::min(Axis.Taps, Source);
  Axis.First.resize(static_cast<size_t>(Target));
  Axis.Weights.assign(static_cast<size_t>(Target) * Axis.Taps, 0);
  for (int I = 0; I < Target; ++I) {
    int First = SharesOf(I);
    // Where it takes from fewer, it starts early enough to keep its taps inside the source.
    const int Early = std::max(0, First + Axis.Taps - Source);
    First -= Early;
    Axis.First[static_cast<size_t>(I)] = First;
    std::uint32_t* W = Axis.Weights.data() + static_cast<size_t>(I) * Axis.Taps + Early;
    // Rounded to fixed point; what rounding left over goes to the largest share.
    std::uint32_t Sum = 0;
    std::size_t Largest = 0;
    for (std::size_t K = 0; K < Shares.size(); ++K) {
      W[K] = static_cast<std::uint32_t>(Shares[K] * kOne + 0.5);
      Sum += W[K];
      if (Shares[K] > Shares[Largest]) Largest = K;
    }
    W[Largest] += kOne - Sum;
  }
  return Axis;
}

// The same across a row, and where there are two or three taps, none of them a whole one,
// their weights spread for the loops that multiply in 16 bits (TResampleAxis::Spread).
TResampleAxis AcrossTaps(int Source, int Target) {
  TResampleAxis Axis = AxisTaps(Source, Target);
  const bool Whole =
      std::find(Axis.Weights.begin(), Axis.Weights.end(), kOne) != Axis.Weights.end();
  if ((Axis.Taps != 2 && Axis.Taps != 3) || Whole) return Axis;
  const std::size_t N = static_cast<std::size_t>(Target) * 3;
  const auto Taps = static_cast<std::size_t>(Axis.Taps);
  Axis.Spread.resize(Taps * N);
  for (std::size_t K = 0; K < Taps; ++K)
    for (std::size_t I = 0; I < N; ++I)
      Axis.Spread[K * N + I] = static_cast<std::uint16_t>(Axis.Weights[I / 3 * Taps + K]);
  return Axis;
}

// Rows taken down into one, with weights below kOne. Not inlined: that the weights are 16 bits
// is what lets the compiler multiply them so.
[[gnu::noinline]] void DownTwo(const std::uint8_t* A, const std::uint8_t* B, std::uint16_t WA,
                               std::uint16_t WB, std::uint16_t* Column, int Values) {
  constexpr int Shift = kWeightBits - kFraction;
  for (int X = 0; X < Values; ++X) {
    const std::uint16_t AX = A[X], BX = B[X];
    Column[X] = static_cast<std::uint16_t>(
        (std::uint32_t{AX} * WA + std::uint32_t{BX} * WB + (1u << (Shift - 1))) >> Shift);
  }
}

[[gnu::noinline]] void DownThree(const std::uint8_t* A, const std::uint8_t* B,
                                 const std::uint8_t* C, std::uint16_t WA, std::uint16_t WB,
                                 std::uint16_t WC, std::uint16_t* Column, int Values) {
  constexpr int Shift = kWeightBits - kFraction;
  for (int X = 0; X < Values; ++X) {
    const std::uint16_t AX = A[X], BX = B[X], CX = C[X];
    Column[X] = static_cast<std::uint16_t>((std::uint32_t{AX} * WA + std::uint32_t{BX} * WB +
                                            std::uint32_t{CX} * WC + (1u << (Shift - 1))) >>
                                           Shift);
  }
}

// A row of Values values from two or three taps: each of Taps rows of values and their weights
// (TResampleAxis::Spread), multiplied in 16 bits as DownTwo does.
[[gnu::noinline]] void AcrossTwo(const std::uint16_t* A, const std::uint16_t* WA,
                                 const std::uint16_t* B, const std::uint16_t* WB, std::uint8_t* Out,
                                 int Values) {
  constexpr int Shift = kWeightBits + kFraction;
  for (int X = 0; X < Values; ++X) {
    const std::uint16_t AX = A[X], BX = B[X], WAX = WA[X], WBX = WB[X];
    Out[X] = static_cast<std::uint8_t>(
        (std::uint32_t{AX} * WAX + std::uint32_t{BX} * WBX + (1u << (Shift - 1))) >> Shift);
  }
}

[[gnu::noinline]] void AcrossThree(const std::uint16_t* A, const std::uint16_t* WA,
                                   const std::uint16_t* B, const std::uint16_t* WB,
                                   const std::uint16_t* C, const std::uint16_t* WC,
                                   std::uint8_t* Out, int Values) {
  constexpr int Shift = kWeightBits + kFraction;
  for (int X = 0; X < Values; ++X) {
    const std::uint16_t AX = A[X], BX = B[X], CX = C[X], WAX = WA[X], WBX = WB[X], WCX = WC[X];
    Out[X] = static_cast<std::uint8_t>((std::uint32_t{AX} * WAX + std::uint32_t{BX} * WBX +
                                        std::uint32_t{CX} * WCX + (1u << (Shift - 1))) >>
                                       Shift);
  }
}

// One target row from the source rows it takes from: first down, into a row of the source's
// width held with kFraction bits below the point, then across. Products of weights and values
// stay below 1 << 32 either way. Down and Across are their axes' numbers of taps (0: any), so
// that the loops of the usual numbers are unrolled.
template <int Down, int Across>
void ResampleRow(const std::uint8_t* const* Rows, int SourceWidth, const TResampleAxis& DownAxis,
                 const TResampleAxis& AcrossAxis, int Y, std::uint32_t* Sums, std::uint16_t* Column,
                 std::uint16_t* Gathered, std::uint8_t* Out) {
  const int DownTaps = Down ? Down : DownAxis.Taps;
  const int AcrossTaps = Across ? Across : AcrossAxis.Taps;
  const std::uint32_t* W = DownAxis.Weights.data() + static_cast<size_t>(Y) * DownTaps;
  const int Values = SourceWidth * 3;
  constexpr int DownShift = kWeightBits - kFraction;
  constexpr std::uint32_t HalfDown = 1u << (DownShift - 1);
  // Two and three taps multiply in 16 bits (DownTwo, DownThree), which takes half the
  // instructions of 32. A weight of a whole one does not fit them: that row is the source row.
  const std::uint32_t* Whole = std::find(W, W + DownTaps, kOne);
  if (Whole != W + DownTaps) {
    const std::uint8_t* In = Rows[Whole - W];
    for (int X = 0; X < Values; ++X) Column[X] = static_cast<std::uint16_t>(In[X] << kFraction);
  } else if (Down == 2 || (Down == 3 && W[2] == 0)) {
    DownTwo(Rows[0], Rows[1], static_cast<std::uint16_t>(W[0]), static_cast<std::uint16_t>(W[1]),
            Column, Values);
  } else if (Down == 3) {
    DownThree(Rows[0], Rows[1], Rows[2], static_cast<std::uint16_t>(W[0]),
              static_cast<std::uint16_t>(W[1]), static_cast<std::uint16_t>(W[2]), Column, Values);
  } else {
    for (int X = 0; X < Values; ++X) Sums[X] = HalfDown;
    for (int K = 0; K < DownTaps; ++K) {
      const std::uint8_t* In = Rows[K];
      for (int X = 0; X < Values; ++X) Sums[X] += W[K] * In[X];
    }
    for (int X = 0; X < Values; ++X) Column[X] = static_cast<std::uint16_t>(Sums[X] >> DownShift);
  }
  if constexpr (Across == 2 || Across == 3) {
    if (!AcrossAxis.Spread.empty()) {
      // Each tap's values gathered into a row of their own, then all of a row's values at once.
      const int N = static_cast<int>(AcrossAxis.First.size()) * 3;
      std::uint16_t* Tap[3] = {Gathered, Gathered + N + 4, Gathered + 2 * (N + 4)};
      int X = 0;
      for (const int From : AcrossAxis.First) {
        const std::uint16_t* P = Column + From * 3;
        // Four values a copy, of which the next pixel's copy overwrites the fourth.
        for (int K = 0; K < Across; ++K) std::memcpy(Tap[K] + X, P + 3 * K, 8);
        X += 3;
      }
      const std::uint16_t* W = AcrossAxis.Spread.data();
      if constexpr (Across == 2)
        AcrossTwo(Tap[0], W, Tap[1], W + N, Out, N);
      else
        AcrossThree(Tap[0], W, Tap[1], W + N, Tap[2], W + 2 * N, Out, N);
      return;
    }
  }
  constexpr int Shift = kWeightBits + kFraction;
  constexpr std::uint32_t Half = 1u << (Shift - 1);
  const std::uint32_t* V = AcrossAxis.Weights.data();
  for (const int From : AcrossAxis.First) {
    const std::uint16_t* P = Column + From * 3;
    std::uint32_t B = Half, G = Half, R = Half;
    for (int K = 0; K < AcrossTaps; ++K, P += 3) {
      B += V[K] * P[0];
      G += V[K] * P[1];
      R += V[K] * P[2];
    }
    V += AcrossTaps;
    *Out++ = static_cast<std::uint8_t>(B >> Shift);
    *Out++ = static_cast<std::uint8_t>(G >> Shift);
    *Out++ = static_cast<std::uint8_t>(R >> Shift);
  }
}

}  // namespace

TResampler::TResampler(int SourceWidth, int SourceHeight, int Width, int Height)
    : FSourceWidth(SourceWidth),
      FAcross(std::make_unique<TResampleAxis>(AcrossTaps(SourceWidth, Width))),
      FDown(std::make_unique<TResampleAxis>(AxisTaps(SourceHeight, Height))),
      FSums(static_cast<size_t>(SourceWidth) * 3),
      FColumn(static_cast<size_t>(SourceWidth) * 3 + 4),  // and what a gather's copy reads past
      FRows(static_cast<size_t>(FDown->Taps)) {
  if (!FAcross->Spread.empty()) FGathered.resize(3 * (FAcross->First.size() * 3 + 4));
  // Between half and twice the size, two or three taps each way; other sizes take the loops
  // for any number.
  FMake = ResampleRow<0, 0>;
  if (FDown->Taps == 2 && FAcross->Taps == 2) FMake = ResampleRow<2, 2>;
  if (FDown->Taps == 2 && FAcross->Taps == 3) FMake = ResampleRow<2, 3>;
  if (FDown->Taps == 3 && FAcross->Taps == 2) FMake = ResampleRow<3, 2>;
  if (FDown->Taps == 3 && FAcross->Taps == 3) FMake = ResampleRow<3, 3>;
}

TResampler::~TResampler() = default;

int TResampler::Taps() const { return FDown->Taps; }

int TResampler::First(int Y) const { return FDown->First[static_cast<size_t>(Y)]; }

void TResampler::Row(int Y, const std::uint8_t* const* Rows, std::uint8_t* Out) {
  FMake(Rows, FSourceWidth, *FDown, *FAcross, Y, FSums.data(), FColumn.data(), FGathered.data(),
        Out);
}

void TResampler::Row(int Y, const TBitmap& Source, std::uint8_t* Out) {
  for (int K = 0; K < Taps(); ++K) FRows[static_cast<size_t>(K)] = Source.Row(First(Y) + K);
  Row(Y, FRows.data(), Out);
}

TBitmap Resample(const TBitmap& Source, int Width, int Height) {
  TBitmap Result;
  Result.SetSize(Width, Height);
  if (Source.Empty() || Result.Empty()) return Result;
  TResampler Resampler(Source.Width(), Source.Height(), Width, Height);
  for (int Y = 0; Y < Height; ++Y) Resampler.Row(Y, Source, Result.Row(Y));
  return Result;
}

namespace {

// A picture's rows read through from its resource in the order it holds them, the last Keep of
// them held: each read where the reader's piece has it, and copied into memory of its own only
// where it spans two pieces, or where it is still held when the next piece comes.
class TPictureRows {
 public:
  TPictureRows(const TResourceSource& Resources, const std::string& Name, int Width, int Height,
               int Keep)
      : Name(Name), Keep(Keep), Rows(static_cast<std::size_t>(Keep)) {
    const TResourceSource::THead Head = Resources.FindHead(Name);
    if (!Head.Head.data()) throw EReadError("Resource " + Name + " not found");
    const TBmpLayout L = ParseBmpHeader(Head.Head, Head.Size);
    if (L.Width != Width || L.Height != Height) Damaged();
    TopDown = L.TopDown;
    RowBytes = static_cast<std::size_t>(Width) * 3;
    Padding = L.Stride - RowBytes;
    Ring.resize(RowBytes * static_cast<std::size_t>(Keep));
    Reader = Resources.Open(Name);
    if (!Reader) throw EReadError("Resource " + Name + " not found");
    Copy(nullptr, L.Offset);
    NextRow = TopDown ? 0 : Height - 1;
  }

  bool TopDown = false;
  int NextRow = 0;  // the number of the row Read reads

  void Read() {
    const auto Slot = static_cast<std::size_t>(NextRow % Keep);
    if (Piece.size() >= RowBytes) {
      Rows[Slot] = Piece.data();
      Piece = Piece.subspan(RowBytes);
    } else {
      Rows[Slot] = Own(Slot);  // before the copy, which may bring the next piece
      Copy(Own(Slot), RowBytes);
    }
    Copy(nullptr, Padding);
    NextRow += TopDown ? 1 : -1;
  }
  // Row Y, which is among the last Keep read; good until the next Read.
  const std::uint8_t* Held(int Y) const { return Rows[static_cast<std::size_t>(Y % Keep)]; }

 private:
  std::uint8_t* Own(std::size_t Slot) { return Ring.data() + Slot * RowBytes; }
  // The next Count bytes to To, or past them where To is null.
  void Copy(std::uint8_t* To, std::size_t Count) {
    while (Count) {
      if (Piece.empty()) NextPiece();
      const std::size_t Part = std::min(Count, Piece.size());
      if (To) To = std::copy_n(Piece.data(), Part, To);
      Piece = Piece.subspan(Part);
      Count -= Part;
    }
  }
  // The rows held in the piece that goes are copied into their own memory first.
  void NextPiece() {
    for (std::size_t Slot = 0; Slot < Rows.size(); ++Slot)
      if (Rows[Slot] && Rows[Slot] != Own(Slot)) {
        std::memcpy(Own(Slot), Rows[Slot], RowBytes);
        Rows[Slot] = Own(Slot);
      }
    if ((Piece = Reader->Next()).empty()) Damaged();  // cut short
  }
  [[noreturn]] void Damaged() const { throw EReadError("Resource " + Name + " is damaged"); }

  const std::string& Name;
  const int Keep;
  std::vector<const std::uint8_t*> Rows;  // where each held row is, by its number modulo Keep
  std::size_t RowBytes = 0;
  std::size_t Padding = 0;
  std::vector<std::uint8_t> Ring;
  std::unique_ptr<TResourceSource::TReader> Reader;
  TBytes Piece;
};

}  // namespace

void TBitmap::DeviceRows(int Width, int Height, int Top, int Bottom, TRowSink& Sink) const {
  if (Empty() || Top >= Bottom) return;
  const bool Again = Width == FDrawnWidth && Height == FDrawnHeight;
  FDrawnWidth = Width;
  FDrawnHeight = Height;
  const TBitmap* Made = nullptr;
  if (Width == FWidth && Height == FHeight) {
    if (!FUnread || Again) Made = this;
  } else if (const TBitmap& Best = ResampleSource();
             Width == Best.FWidth && Height == Best.FHeight) {
    return Best.DeviceRows(Width, Height, Top, Bottom, Sink);
  } else {
    Made = Ready(Width, Height);  // the size it keeps, if it is this one
    if (!Made && Again) Made = &ForDevice(Width, Height);
  }
  if (Made) {
    for (int Y = Top; Y < Bottom; ++Y) Sink.Take(Y, Made->Row(Y));
    return;
  }
  if (Width == FWidth && Height == FHeight) {  // rows as they come, none kept
    TPictureRows In(*FUnread, FUnreadName, FWidth, FHeight, 1);
    for (int I = 0; I < FHeight; ++I) {
      const int Y = In.NextRow;
      In.Read();
      if (Y >= Top && Y < Bottom) Sink.Take(Y, In.Held(Y));
    }
    return;
  }
  ResampledRows(Width, Height, Top, Bottom, Sink);
}

void TBitmap::ResampledRows(int Width, int Height, int Top, int Bottom, TRowSink& Sink) const {
  const TBitmap& Source = ResampleSource();
  TResampler Resampler(Source.FWidth, Source.FHeight, Width, Height);
  std::vector<std::uint8_t> Row(static_cast<size_t>(Width) * 3);
  if (!Source.FUnread) {
    for (int Y = Top; Y < Bottom; ++Y) {
      Resampler.Row(Y, Source, Row.data());
      Sink.Take(Y, Row.data());
    }
    return;
  }
  // Target rows in the order the source's come, each made once the stream has read the rows it
  // takes from, which are then the last Taps it read.
  const int Taps = Resampler.Taps();
  TPictureRows In(*Source.FUnread, Source.FUnreadName, Source.FWidth, Source.FHeight, Taps);
  std::vector<const std::uint8_t*> Rows(static_cast<size_t>(Taps));
  for (int I = 0; I < Height; ++I) {
    const int Y = In.TopDown ? I : Height - 1 - I;
    if (Y < Top || Y >= Bottom) continue;
    const int First = Resampler.First(Y);
    while (In.TopDown ? In.NextRow < First + Taps : In.NextRow >= First) In.Read();
    for (int K = 0; K < Taps; ++K) Rows[static_cast<size_t>(K)] = In.Held(First + K);
    Resampler.Row(Y, Rows.data(), Row.data());
    Sink.Take(Y, Row.data());
  }
}

std::uint8_t* TBitmap::Row(int Y) {
  ForgetOtherSizes();
  if (FUnread) FindRows();
  if (FOwned.empty() && FTopRow) TakeCopy();
  return const_cast<std::uint8_t*>(FTopRow) + Y * FRowStep;  // in FOwned now
}

// Rows top-down, unpadded, in memory of its own.
void TBitmap::TakeCopy() {
  std::vector<std::uint8_t> Rows(static_cast<size_t>(FWidth) * FHeight * 3);
  for (int Y = 0; Y < FHeight; ++Y)
    std::memcpy(Rows.data() + static_cast<size_t>(Y) * FWidth * 3, std::as_const(*this).Row(Y),
                static_cast<size_t>(FWidth) * 3);
  FOwned = std::move(Rows);
  FTopRow = FOwned.data();
  FRowStep = static_cast<std::ptrdiff_t>(FWidth) * 3;
}

void TIcon::LoadFromBytes(TBytes Data) {
  auto Owned = std::make_shared<const std::vector<std::uint8_t>>(Data.begin(), Data.end());
  FImages = ReadIconDirectory(*Owned);
  FOwned = std::move(Owned);
}

void TIcon::LoadFromLastingBytes(TBytes Data) {
  FImages = ReadIconDirectory(Data);
  FOwned.reset();
}

const TIconEntry* TIcon::Find(int Size) const {
  for (const TIconEntry& Image : FImages)
    if (Image.Width == Size && Image.Height == Size) return &Image;
  return nullptr;
}

void FillFrame(TFramebuffer& Frame, const TRect& Rect, TColor Rgb) {
  const TRect Area = Rect.Intersect(Frame.Bounds());
  if (Area.IsEmpty()) return;
  // The first row pixel by pixel, the others copied from it (memcpy is the fastest loop there is).
  std::uint8_t* First = Frame.At(Area.Left, Area.Top);
  for (int X = 0; X < Area.Width(); ++X) {
    std::uint8_t* P = First + X * TFramebuffer::PixelBytes;
    P[0] = GetBValue(Rgb);
    P[1] = GetGValue(Rgb);
    P[2] = GetRValue(Rgb);
    P[3] = 0;
  }
  const size_t RowBytes = static_cast<size_t>(Area.Width()) * TFramebuffer::PixelBytes;
  for (int Y = Area.Top + 1; Y < Area.Bottom; ++Y)
    std::memcpy(Frame.At(Area.Left, Y), First, RowBytes);
}

namespace {

std::uint32_t Word(const std::uint8_t* P) {
  std::uint32_t W;
  std::memcpy(&W, P, 4);
  return W;
}
void PutWord(std::uint8_t* P, std::uint32_t W) { std::memcpy(P, &W, 4); }

// Count pixels of three bytes (blue, green, red) to the frame's four, the fourth zero. The hot
// loop of drawing: where words are little-endian, four pixels are taken as three words at once.
void WidenRow(const std::uint8_t* Source, std::uint8_t* Target, int Count) {
  int X = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; X + 4 <= Count; X += 4, Source += 12, Target += 16) {
      // Bytes b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3, lowest first. One word at a time: a
      // copy of arrays becomes a slow string move where the build optimises for size.
      const std::uint32_t A = Word(Source), B = Word(Source + 4), C = Word(Source + 8);
      PutWord(Target, A & 0xFFFFFF);
      PutWord(Target + 4, (A >> 24) | ((B & 0xFFFF) << 8));
      PutWord(Target + 8, (B >> 16) | ((C & 0xFF) << 16));
      PutWord(Target + 12, C >> 8);
    }
  }
  for (; X < Count; ++X, Source += 3, Target += 4) {
    Target[0] = Source[0];
    Target[1] = Source[1];
    Target[2] = Source[2];
    Target[3] = 0;
  }
}

}  // namespace

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  const TSurface S = AcquireSurface();
  const TRect Outer = S.Scale.ToDevice(TRect{X1, Y1, X2, Y2}.Offset(S.Origin.X, S.Origin.Y));
  const TRect Area = Outer.Intersect(S.Clip);
  if (Area.IsEmpty()) return;
  FillFrame(*S.Frame, Area, ColorToRGB(Brush.Color));
  const int PenWidth = std::max(1, S.Scale.ToDevice(1));
  const TRect Edges[] = {
      {Outer.Left, Outer.Top, Outer.Right, Outer.Top + PenWidth},        // top
      {Outer.Left, Outer.Bottom - PenWidth, Outer.Right, Outer.Bottom},  // bottom
      {Outer.Left, Outer.Top, Outer.Left + PenWidth, Outer.Bottom},      // left
      {Outer.Right - PenWidth, Outer.Top, Outer.Right, Outer.Bottom},    // right
  };
  for (const TRect& Edge : Edges) {
    const TRect Visible = Edge.Intersect(S.Clip);
    if (!Visible.IsEmpty()) FillFrame(*S.Frame, Visible, ColorToRGB(Pen.Color));
  }
  Changed(Area);
}

void TCanvas::Draw(int X, int Y, const TBitmap& Picture) {
  if (Picture.Empty()) return;
  const TSurface S = AcquireSurface();
  DrawAt(S,
         S.Scale.ToDevice(
             TRect{X, Y, X + Picture.Width(), Y + Picture.Height()}.Offset(S.Origin.X, S.Origin.Y)),
         Picture);
}

TRect TCanvas::DeviceRect(const TRect& Rect) {
  const TSurface S = AcquireSurface();
  return S.Scale.ToDevice(Rect.Offset(S.Origin.X, S.Origin.Y));
}

TScale TCanvas::Scale() { return AcquireSurface().Scale; }

void TCanvas::DrawDevicePicture(int X, int Y, const TBitmap& Picture) {
  if (Picture.Empty()) return;
  const TSurface S = AcquireSurface();
  const TPoint At{S.Scale.ToDevice(X + S.Origin.X), S.Scale.ToDevice(Y + S.Origin.Y)};
  DrawAt(S, {At.X, At.Y, At.X + Picture.Width(), At.Y + Picture.Height()}, Picture);
}

void TCanvas::DrawAt(const TSurface& S, const TRect& Placed, const TBitmap& Picture) {
  const TRect Area = Placed.Intersect(S.Clip);
  if (Area.IsEmpty()) return;
  // Each row as it comes into the frame, widened to its pixels.
  struct TIntoFrame final : TRowSink {
    TFramebuffer& Frame;
    const TRect& Placed;
    const TRect& Area;
    TIntoFrame(TFramebuffer& Frame, const TRect& Placed, const TRect& Area)
        : Frame(Frame), Placed(Placed), Area(Area) {}
    void Take(int Y, const std::uint8_t* Row) override {
      WidenRow(Row + (Area.Left - Placed.Left) * 3, Frame.At(Area.Left, Placed.Top + Y),
               Area.Width());
    }
  } Into(*S.Frame, Placed, Area);
  Picture.DeviceRows(Placed.Width(), Placed.Height(), Area.Top - Placed.Top,
                     Area.Bottom - Placed.Top, Into);
  Changed(Area);
}

}  // namespace vcl
