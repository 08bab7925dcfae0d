#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zentaline::platform {

// Splits a command line into words: blanks (space, tab) separate words, double quotes
// group blanks into a word and are removed. No other character is special; nothing is
// ever given to a shell.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Finds the program a command's first word names: a word with a '/' is a path (relative
// to the current directory); a bare name is looked up in `ownDirectory`, then in each
// directory of $PATH. Only an executable regular file counts. Empty when none is found.
std::string FindProgram(const std::string& word, const std::string& ownDirectory);

// The program a command line starts and its argument vector. The first word names the
// program (FindProgram). When it names none and the line's start is not quoted, the
// longer prefixes of the line up to each blank are tried in turn, and the first that
// names a program is taken as one word ("/dir with space/rec.sh 0" starts
// "/dir with space/rec.sh" with the argument "0"). `program` is empty when nothing names
// a program.
struct ResolvedCommand {
  std::string program;
  std::vector<std::string> argv;
};
ResolvedCommand ResolveCommand(std::string_view commandLine, const std::string& ownDirectory);

// The directory of the running executable.
std::string OwnDirectory();

// Descriptors a start leaves free for the program itself (its windows, fonts, dialogs).
inline constexpr int kSpareDescriptors = 32;

// Raises this process's soft limit of open descriptors to its hard limit.
void RaiseDescriptorLimit();

struct StartedChild {
  pid_t pid = 0;
  int pidfd = -1;  // refers to the process until closed; readable once it has ended
};

// Starts the command line as a detached child: the words as its argument vector, in a
// new session, with this process's environment and current directory and no descriptor
// but 0, 1 and 2. Returns 0 and fills `child`, or an errno code (ENOENT when the program
// is not found, EMFILE when fewer than kSpareDescriptors descriptors would be left
// free, EAGAIN when no process can be made, or the exec failure) and leaves `child` as
// it was; nothing is left running then.
int SpawnDetached(std::string_view commandLine, const std::string& ownDirectory,
                  StartedChild& child);

// Collects the exit status of `pid` if it has ended, so that it leaves no zombie.
// Returns true when it had ended.
bool ReapIfEnded(pid_t pid);

}  // namespace zentaline::platform
