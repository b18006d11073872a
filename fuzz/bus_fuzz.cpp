// What a bus client reads from outside: a bus address (the environment's, the root window's, the
// session bus's answer), then what the bus sends, its authentication's answer and messages.
// The input is the address up to its first newline, then the bus's bytes. The socket named fits
// its structure; the bytes give the same messages whole and in small pieces, and a message's
// body reads within itself.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "backends/desktop/BusConnection.h"

namespace {

void CheckAddress(const std::string& Address) {
  sockaddr_un Socket;
  socklen_t Length = 0;
  if (!vcl::UnixSocketOf(Address, Socket, Length)) return;
  FUZZ_EXPECT(Socket.sun_family == AF_UNIX);
  FUZZ_EXPECT(Length > offsetof(sockaddr_un, sun_path) && Length <= sizeof Socket);
  // A path is nul-terminated within the structure; an abstract name starts with its nul.
  if (Socket.sun_path[0])
    FUZZ_EXPECT(std::memchr(Socket.sun_path, 0, sizeof Socket.sun_path) != nullptr);
}

// The body's values as its signature lists them, up to the first container.
void ReadBody(const vcl::TBusMessage& M) {
  vcl::TBusReader R(M);
  for (const char Type : M.Signature) {
    if (!R.Skip(Type)) break;
    FUZZ_EXPECT(R.At() <= M.Body.size());
  }
}

struct TRead {
  bool Accepted = false, Refused = false, Bad = false;
  std::vector<vcl::TBusMessage> Messages;
};

TRead ReadInPieces(const std::string& Stream, std::size_t Piece) {
  TRead Read;
  vcl::TBusInput In;
  for (std::size_t At = 0; At < Stream.size() && !Read.Refused && !Read.Bad; At += Piece) {
    In.Append(Stream.data() + At, std::min(Piece, Stream.size() - At));
    if (!Read.Accepted) {
      const vcl::TBusInput::TAnswer Answer = In.TakeAnswer();
      Read.Accepted = Answer == vcl::TBusInput::TAnswer::Accepted;
      Read.Refused = Answer == vcl::TBusInput::TAnswer::Refused;
    }
    vcl::TBusMessage M;
    vcl::TBusInput::TTake Took = vcl::TBusInput::TTake::Partial;
    while (Read.Accepted && (Took = In.Take(M)) == vcl::TBusInput::TTake::Whole)
      Read.Messages.push_back(M);
    Read.Bad = Took == vcl::TBusInput::TTake::Bad;
    In.Compact();
  }
  return Read;
}

bool Same(const vcl::TBusMessage& A, const vcl::TBusMessage& B) {
  return A.Type == B.Type && A.ReplySerial == B.ReplySerial && A.Interface == B.Interface &&
         A.Member == B.Member && A.ErrorName == B.ErrorName && A.Signature == B.Signature &&
         A.Body == B.Body && A.BigEndian == B.BigEndian;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  const std::size_t Newline = Input.find('\n');
  CheckAddress(Input.substr(0, Newline));
  if (Newline == std::string::npos) return 0;
  const std::string Stream = Input.substr(Newline + 1);
  const TRead Whole = ReadInPieces(Stream, Stream.size() + 1);
  const TRead Pieces = ReadInPieces(Stream, 7);
  FUZZ_EXPECT(Whole.Accepted == Pieces.Accepted && Whole.Refused == Pieces.Refused);
  FUZZ_EXPECT(Whole.Bad == Pieces.Bad);
  FUZZ_EXPECT(Whole.Messages.size() == Pieces.Messages.size());
  for (std::size_t I = 0; I < Whole.Messages.size(); ++I) {
    FUZZ_EXPECT(Same(Whole.Messages[I], Pieces.Messages[I]));
    ReadBody(Whole.Messages[I]);
  }
  return 0;
}
