// Holds the precompiled common headers that the other targets reuse.
