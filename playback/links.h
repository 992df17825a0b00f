#pragma once
// The song-side interfaces that the sequencer implements: the document hands every loaded song
// to playback through SongPlaybackLink (seqSetSong); the song model's interlock and solo/mute
// switching reach the sequencer through the engine's SeqLink, installed by seqOpen.

#include "files/doc.h"

namespace frettle {

// The document's playback link: SetSong calls seqSetSong.
SongPlaybackLink& seqSongLink();

}  // namespace frettle
