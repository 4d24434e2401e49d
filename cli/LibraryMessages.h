// The messages that libraries print by themselves during a command-line
// batch (Qt's image readers, and libpng and libtiff through them: "libpng
// error: Read Error"). Each is kept for the picture whose conversion runs
// on the thread that printed it, so that a failure stays one line and the
// library's text is there for whoever asks (--verbose).
#pragma once

#include <string>
#include <vector>

// Takes Qt's message output over while it lives, and gives it back after.
// A message goes to the collector of its thread; one printed where none
// collects reaches standard error only when `verbose` (a fatal one always).
class TLibraryMessages {
public:
    explicit TLibraryMessages(bool verbose);
    ~TLibraryMessages();
    TLibraryMessages(const TLibraryMessages&) = delete;
    TLibraryMessages& operator=(const TLibraryMessages&) = delete;

    // The calling thread's messages go into `into` while it lives.
    class TCollect {
    public:
        explicit TCollect(std::vector<std::string>& into);
        ~TCollect();
        TCollect(const TCollect&) = delete;
        TCollect& operator=(const TCollect&) = delete;

    private:
        std::vector<std::string>* previous_;
    };
};
