// Reads the terminal's bytes from its descriptor and feeds them to the key
// decoder, keeping the time of the last byte for the escape delay.
#pragma once

#include <chrono>

#include "platform/terminal/key_decoder.h"

class TtyKeyReader {
 public:
  // What one wait brought. Bytes that arrived before a resize are read
  // first, so that they are judged by the size they were typed at.
  struct Outcome {
    bool Input = false;
    bool Resized = false;
    bool Gone = false;  // the terminal has hung up
  };

  TtyKeyReader(int fd, KeyDecoderSettings settings);

  // Waits for bytes or a resize, at most until the escape delay of a held
  // sequence has passed (then resolves it); blocks without such a sequence.
  Outcome Wait();
  // Takes whatever has arrived, without waiting; resolves a held sequence
  // whose escape delay has passed.
  Outcome ReadAvailable();

  KeyDecoder& Decoder() { return decoder_; }
  const KeyDecoder& Decoder() const { return decoder_; }

 private:
  Outcome WaitUpTo(int timeoutMilliseconds);
  int MillisecondsLeftOfEscapeDelay() const;

  int fd_;
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point lastByte_;
};
