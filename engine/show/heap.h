// Heap settings for the show process.
#pragma once

// Keeps freed memory in the heap instead of handing it back to the system,
// for blocks under a megabyte. Mesa's software renderer allocates and frees
// blocks on every draw; returning them each time costs a storm of page faults
// per frame. Blocks of a megabyte and more (textures, decoded pictures, the
// model importer's read buffer; no draw allocates one) get a mapping of their
// own that goes back to the system when freed, so the large passing buffers
// of the loading phase do not stay resident for the whole show.
void KeepFreedMemory();
