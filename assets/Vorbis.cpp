// Ogg Vorbis files through libvorbis: the music is written once at build time and
// decoded by the game's mixer as it plays.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

#include "Generator.h"

namespace {

// A short write of either part returns false, and a failed header stops the body from being
// written.
bool WritePage(FILE* f, const ogg_page& page) {
  return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) == static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) == static_cast<size_t>(page.body_len);
}

}  // namespace

// Takes mono samples. A failure clears ok, which ends the loops early but still reaches the
// cleanup and the close; a partly written file stays on disk.
bool WriteOgg(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  bool ok = vorbis_encode_init_vbr(&vi, 1, rate, 0.4f) == 0;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "kerblam make_assets");
  vorbis_dsp_state vd;
  vorbis_block vb;
  ogg_stream_state os;
  ogg_page og;
  ogg_packet op;
  if (ok) {
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_init(&os, 0x4b424c4d);  // a fixed serial: the same file every build
    // Vorbis needs these three packets first and in this order. The flush after them forces out
    // even a part-filled page, so that audio starts on a page of its own.
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ok && ogg_stream_flush(&os, &og) != 0) ok = WritePage(f, og);
    const size_t chunk = 4096;
    size_t at = 0;
    bool done = false;
    while (ok && !done) {
      // 10000 samples go in as 4096, 4096 and 1808; the next pass finds none left and signals the
      // end.
      const size_t n = at < samples.size() ? std::min(chunk, samples.size() - at) : 0;
      if (n == 0) {
        vorbis_analysis_wrote(&vd, 0);  // the end of the stream
      } else {
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) buffer[0][i] = static_cast<float>(samples[at + i]) / 32768.0f;
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        at += n;
      }
      // One chunk may complete several blocks or none, so everything ready is drained before more
      // is submitted.
      while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (ok && vorbis_bitrate_flushpacket(&vd, &op) != 0) {
          ogg_stream_packetin(&os, &op);
          // Unlike the flush used for the headers, this yields a page once enough data has
          // gathered, or at the end of the stream.
          while (ok && ogg_stream_pageout(&os, &og) != 0) {
            ok = WritePage(f, og);
            if (ogg_page_eos(&og) != 0) done = true;
          }
        }
      }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
  }
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // The close comes first so that it happens even after a failure, and its own result counts
  // because buffered data may still fail to reach the disk.
  return std::fclose(f) == 0 && ok;
}
