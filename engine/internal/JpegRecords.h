// The conversions between libjpeg's records, and between theirs and ours,
// each made in one place. libjpeg is C: its objects and managers extend one
// another by starting with the fields of the one they extend, and it hands
// them around as the smaller kind.
#pragma once

#include <cstddef>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared first
#include <type_traits>

#include <jpeglib.h>

// A compression or decompression object begins with the common fields, so
// either one is a common object.
inline j_common_ptr Common(j_common_ptr cinfo)
{
    return cinfo;
}

inline j_common_ptr Common(j_decompress_ptr cinfo)
{
    return reinterpret_cast<j_common_ptr>(cinfo);
}

inline j_common_ptr Common(j_compress_ptr cinfo)
{
    return reinterpret_cast<j_common_ptr>(cinfo);
}

// The way back, for an object that says it is a decompression object; null
// for a compression object.
inline j_decompress_ptr Decompressor(j_common_ptr cinfo)
{
    return cinfo->is_decompressor ? reinterpret_cast<j_decompress_ptr>(cinfo) : nullptr;
}

// A record of ours that extends one of the library's managers (a data
// source, a progress monitor) holds the library's part as its first member,
// `pub`; the library hands back a pointer to that part.
template <typename Ours, typename Library>
Ours* Extension(Library* pub)
{
    static_assert(std::is_same_v<decltype(Ours::pub), Library>, "pub must be the library's record");
    static_assert(std::is_standard_layout_v<Ours> && offsetof(Ours, pub) == 0, "pub must come first");
    return reinterpret_cast<Ours*>(pub);
}

// `count` records of type T from one of the object's memory pools; they go
// with the pool, unconstructed and never destroyed.
template <typename T, typename Object>
T* AllocSmall(Object cinfo, int pool, size_t count = 1)
{
    static_assert(std::is_trivially_destructible_v<T>, "the pool frees without destroying");
    return static_cast<T*>((*cinfo->mem->alloc_small)(Common(cinfo), pool, sizeof(T) * count));
}
