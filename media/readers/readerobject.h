// The program's own reader objects (files, streams, metadata suppliers) count
// with the kernel's one reference-counting base (kernel/base/qzrefcounted.h): the
// count starts at 1 and the last Release hands the object to LastRelease,
// which deletes it unless the object has more to do (a stream tells its file
// it is gone, then lets the file go). QueryInterface answers IUnknown and the
// listed interface ids with the object's first face; ReaderObjectFace adds a
// further face that answers its own id and shares the first face's count
// (TwoFaceReaderObject: one such face).
#pragma once

#include "kernel/base/qzrefcounted.h"

template <class Interface, const IID&... Ids>
using ReaderObject = QzComObject<Interface, Ids...>;

template <class Base, class Face, const IID& FaceId>
using ReaderObjectFace = QzComFace<Base, Face, FaceId>;

template <class Interface, class Second, const IID& SecondId, const IID&... Ids>
using TwoFaceReaderObject = ReaderObjectFace<ReaderObject<Interface, Ids...>, Second, SecondId>;
