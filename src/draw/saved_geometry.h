#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The geometry a caption window writes back when it closes, and the one its own changes
// start from. The form puts the window where its settings say and sizes it for its text;
// the window system may answer with another place (a window manager keeping a window on
// the screen, or placing it when it maps it). Such an answer is no move by anybody: the
// window saves, and keeps meaning, what the form asked for. A move or resize by the user
// (a drag from the window's hit codes) or by another program after the answer is the
// window's new geometry. A window system that answers requests late (Wine, relaying the
// X server's answers) may report the answer to an earlier request after a later one has
// returned: such a report is no move either. Plain bookkeeping; it neither reads nor moves
// any window.
namespace zentaline {

class SavedGeometry {
 public:
  struct Rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };

  // The form asked for `asked`; the window then stands at `answered` (the same, or where
  // the window system put it instead).
  void Asked(const Rect& asked, const Rect& answered);
  // The window system changed the window by itself in answer to the form's request, later
  // than the request returned (a window manager placing it as it maps it). A window system
  // moves a window by itself only to keep it on the `screen` (the whole desktop), so this
  // is ignored when what the form asked for lies wholly on it: a change seen then is
  // another program's move, which may have come before the form saw the map. An empty
  // `screen` says the window system places windows wherever it likes (a Wayland compositor
  // placing an X window): what it reports is its answer. A report whose place and size
  // each repeat one of the form's recent requests, without being the last one, is a late
  // answer to an earlier request: the window means what the form asked last, and the
  // window system may never report that request's outcome again. Ignored during and after
  // a move by the user. Returns MayAskAgain().
  bool Answered(const Rect& answered, const Rect& screen);
  // The last report was a late answer and the form may ask once more for its last request
  // (a few times per request, so that a window system that keeps answering so is not
  // fought).
  bool MayAskAgain() const;
  // The form asked once more for its last request; the window then stands at `answered`.
  void AskedAgain(const Rect& answered);
  // The user has begun to move or resize the window: from now on, until the form asks
  // again, the window's own geometry is the one that counts.
  void MovedByUser();

  // What counts for the window standing at `actual`: what the form asked for while the
  // window still stands where the window system answered, or while the window system is
  // still reporting earlier requests; `actual` before any request, after a move by the
  // user and after any other change.
  Rect Intended(const Rect& actual) const;

  // Which parts of the size somebody but the form gave the window (the user's drag of an
  // edge, another program): the window saves those as it has them, the others as the file
  // has them, since they follow the settings and the text. Noted from `actual` (as for
  // Intended) before the form starts a change from the window's geometry, and at the
  // close; a change the face makes on the user's behalf tells its own. Forgotten when the
  // file's size is loaded again.
  struct UserSize {
    bool width = false;
    bool height = false;
  };
  void NoteSize(const Rect& actual);
  void ResizedByUser(const UserSize& resized);
  UserSize SizeByUser() const { return m_userSize; }
  void SizeLoaded() { m_userSize = {}; }

 private:
  Rect m_asked;
  Rect m_answered;
  bool m_requested = false;
  bool m_movedByUser = false;
  UserSize m_userSize;
  // The last report was a late answer to an earlier request.
  bool m_lagging = false;
  // How often the last request was asked for once more.
  static constexpr int kAskAgain = 3;
  int m_askedAgain = 0;
  // The form's last requests, a ring: the next one goes to m_recent[m_nextRecent].
  static constexpr std::size_t kRecent = 8;
  std::array<Rect, kRecent> m_recent{};
  std::size_t m_recentCount = 0;
  std::size_t m_nextRecent = 0;

  bool RepeatsRecentRequests(const Rect& reported) const;
};

}  // namespace zentaline
