// The seam between the emulated PC and what really shows it: the terminal
// back end for the program, the scripted back end for tests and benchmarks.
#pragma once

#include <cstdint>

enum class InteractiveStart : uint8_t {
  Started,
  NoTerminal,          // no terminal to take
  NoTerminalType,      // TERM is not set
  LocaleNotUtf8,       // the locale's character set is neither UTF-8 nor ASCII
  NoCursorAddressing,  // a terminal that cannot position the cursor
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Makes the interactive display ready (the terminal back end takes over the
  // terminal here), or says why there is none.
  virtual InteractiveStart StartInteractive() = 0;

  // Brings the display up to date and blocks until the user presses a key;
  // returns its BIOS key word.
  virtual uint16_t WaitForKey() = 0;

  // Never blocks. Stores a key word and returns true when one has arrived.
  // May bring the display up to date, at most every few dozen milliseconds.
  virtual bool PollKey(uint16_t& keyWord) = 0;

  // `polls` calls of PollKey at once, ending at the first that brings a
  // key (stored in keyWord): returns how many found none, so a result below
  // `polls` means that call number result + 1 brought one. A busy program
  // whose screen stays the same between its polls makes them this way. A
  // back end that does more per poll than count it overrides this too.
  virtual uint64_t PollKeys(uint64_t polls, uint16_t& keyWord) {
    for (uint64_t done = 0; done < polls; ++done) {
      if (PollKey(keyWord)) return done;
    }
    return polls;
  }

  // The character the key word last returned by WaitForKey, PollKey or
  // PollKeys typed when that word is KeyOtherCharacter (a character the
  // screen's code page lacks); 0 otherwise.
  virtual char32_t OtherCharacter() const { return 0; }

  virtual void Bell() = 0;

  // The program is ending with this exit code: give the terminal back and
  // print the screen's final rows. Runs once, however the program ends.
  virtual void Finish(int exitCode) = 0;
};

// The back end that the PC's keyboard, bell and end go through. Not owned.
void InstallBackend(Backend* backend);
Backend* InstalledBackend();
