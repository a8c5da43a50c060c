// The locks that editing sessions take on a note, so that a session learns
// of another one editing the same note, and two saves never interleave.
//
// They are open file description locks (fcntl F_OFD_SETLK) on the note
// itself, on two bytes far past any text the program holds:
// - every name of the note (a hard or a symbolic link) meets the same locks;
// - nothing is made beside the note, so a directory that takes no new file
//   changes nothing and no lock file is ever left behind;
// - the kernel drops the locks of a process that has ended, however it
//   ended: a dead session's lock is gone at once, while a helper process
//   still writing the note keeps the save lock until it is done;
// - NFS carries them to the server and so between machines (a mount with
//   "nolock" keeps them on one machine).
// They hold back only the program's own sessions; a change by any other
// program is caught by the note's stamp, which a save checks under the lock.
// Where a file system keeps no locks, a session is told (unsupported) and
// works without them.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/files/file_ops.h"

namespace dt {

enum class LockState {
    taken,        // this session holds it
    busy,         // another session holds it
    absent,       // nothing to lock: no regular file there, or none this user may open
    unsupported,  // its file system keeps no locks
};

// A session's mark on a note it edits, held as long as the object lives.
class EditMark {
public:
    // Marks `name` as edited by this session when no other session has
    // marked it. Busy: another one has, and nothing is marked yet.
    LockState take(const std::string& name);
    // After busy: marks it all the same, beside the other session's mark,
    // so that a third session is told too.
    bool share();
    // The name now stands for another file (a save renamed a new one over
    // the old): the mark moves to it.
    void follow(const std::string& name);
    bool held() const { return held_; }

private:
    Fd fd_;
    bool held_ = false;
};

// Held from the check before a save to the save's end.
class SaveLock {
public:
    // Takes the save lock of `name` (the file its links lead to), waiting
    // while another session saves it, at most `patience`; `waiting` runs
    // once when it must wait. Busy: the other save went on longer.
    LockState take(const std::string& name, std::chrono::milliseconds patience,
                   const std::function<void()>& waiting = {});
    void release() { fd_.reset(); }

private:
    Fd fd_;
};

}  // namespace dt
