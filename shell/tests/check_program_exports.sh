#!/usr/bin/env bash
# The functions tavro.exe exports for plug-ins by their own names (the AC-3
# template functions of disc/ac3templates.h, the JPEG loaders of
# preview/previewobject/previewimageexports.h and the envelope point search of
# audio/engine/signal/envelopesegment.h), as the export table lists
# them, the EXIF helper's members under their C++ names, and nothing else.
# Usage: check_program_exports.sh OBJDUMP PROGRAM
set -euo pipefail
objdump=${1:?objdump} program=${2:?program}
names=$("$objdump" -p "$program" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' |
  grep -v -E '^_Z[A-Z]*21CQzExifMetaDataHelper' | sort)
want=$(printf '%s\n' FindEnvelopePoint QzFio_AC3StudioTemplate_GetBDMUX_ExtraInfo QzFio_AC3Template_GetBDMUX_ExtraInfo \
  QzFio_AC3Template_SetAC3Params QzLoadDiskJpegDib QzLoadDiskJpegDibEx QzLoadResourceJpegDib QzLoadResourceJpegDibEx | sort)
if [ "$names" != "$want" ]; then
  printf 'exported by %s:\n%s\nwanted:\n%s\n' "$program" "$names" "$want"
  exit 1
fi
printf 'exported: %s\n' $names
