// The door never offers telnet compression (MCCP), yet libtelnet starts
// inflating when a client sends the COMPRESS2 marker unasked. The channel
// keeps every subnegotiation, that marker too, from libtelnet; should one
// reach it all the same, these stand-ins for the zlib calls libtelnet makes
// refuse every stream, so the marker is a protocol error that the channel
// ignores and the bytes after it stay plain. They also keep zlib, which nothing else uses, out of
// the programs: about 75 KiB of code that the kernel would map in with its neighbours. The
// declarations follow zlib.h; only pointers and ints cross.
struct z_stream_s;

namespace {
constexpr int kStreamError = -2;  // Z_STREAM_ERROR
constexpr int kMemoryError = -4;  // Z_MEM_ERROR
}  // namespace

extern "C" {

int inflateInit_(z_stream_s*, const char*, int) { return kMemoryError; }
int inflate(z_stream_s*, int) { return kStreamError; }
int inflateEnd(z_stream_s*) { return kStreamError; }
int deflateInit_(z_stream_s*, int, const char*, int) { return kMemoryError; }
int deflate(z_stream_s*, int) { return kStreamError; }
int deflateEnd(z_stream_s*) { return kStreamError; }
const char* zError(int) { return "compression is not offered"; }

}  // extern "C"
