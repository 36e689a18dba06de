// JPEG through libjpeg: baseline and progressive, colour and grey, to opaque ARGB.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include "d3dx9/image/decode.h"

namespace d3dx {
namespace {

// Decodes a JPEG held in memory to opaque ARGB, one scanline at a time. DecodeJpeg owns the row
// buffer and calls Decode, which drives libjpeg in its required order: create, source, header,
// start, scanlines, finish, destroy. JpegError carries the state shared with the callbacks:
// ErrorExit stores the message and jumps back into Decode, and EmitMessage notes a premature end
// of data. `mgr` must stay the first member, because the callbacks cast libjpeg's error pointer
// back to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool hitEnd;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  // libjpeg requires that error_exit does not return, so control goes back to the setjmp in
  // Decode, which releases the decompressor.
  longjmp(e->jump, 1);
}

void OutputMessage(j_common_ptr) {}

void EmitMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  // Negative levels are warnings. Only the one for running out of input is recorded; other
  // warnings do not fail the image.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) e->hitEnd = true;
}

// The body that may longjmp: the row buffer belongs to the caller.
bool Decode(const uint8_t* data, size_t size, Image* img, std::vector<uint8_t>* row,
            std::string* why) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  err.mgr.output_message = OutputMessage;
  err.mgr.emit_message = EmitMessage;
  err.hitEnd = false;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    *why = std::string("corrupt JPEG: ") + err.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Read before the output space is set, because grey files are also expanded to RGB and would
  // look the same afterwards.
  bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&cinfo);
    *why = "CMYK JPEG images are not supported";
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  uint32_t w = cinfo.output_width, h = cinfo.output_height;
  // The copy loop reads three bytes per pixel, so any other component count is refused along with
  // bad sizes.
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide ||
      uint64_t(w) * h > kMaxImagePixels || cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    *why = "JPEG image size or layout is beyond the loader's limit";
    return false;
  }
  img->width = w;
  img->height = h;
  img->argb.assign(size_t(w) * h, 0);
  row->resize(size_t(w) * 3);
  while (cinfo.output_scanline < h) {
    // Taken before the read, since jpeg_read_scanlines advances output_scanline.
    uint32_t y = cinfo.output_scanline;
    JSAMPROW rp = row->data();
    if (jpeg_read_scanlines(&cinfo, &rp, 1) != 1) break;
    uint32_t* out = img->argb.data() + size_t(y) * w;
    const uint8_t* in = row->data();
    for (uint32_t x = 0; x < w; ++x, in += 3)
      out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
  }
  // libjpeg pads a cut-off stream with grey and only warns: that is a broken file here.
  bool truncated = cinfo.output_scanline < h || err.hitEnd;
  // Finishing before all scanlines have been read is itself a libjpeg error, so a cut-off image
  // goes straight to destroy.
  if (!truncated) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (truncated) {
    *why = "JPEG file is truncated";
    return false;
  }
  img->srcFormat = grey ? srcfmt::L8 : srcfmt::X8R8G8B8;
  img->hasAlpha = false;
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Image* img, std::string* why) {
  img->fileFormat = FileFormat::Jpg;
  // A longjmp out of libjpeg skips destructors in the frames it leaves, but this vector's frame
  // stays and frees it normally.
  std::vector<uint8_t> row;
  return Decode(data, size, img, &row, why);
}

}  // namespace d3dx
