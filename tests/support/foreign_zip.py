#!/usr/bin/env python3
"""Writes a zip archive with Python's zipfile, a writer other than the one our own code uses.

    foreign_zip.py OUT.zip ZIP64_LIMIT (NAME SOURCE METHOD)...

ZIP64_LIMIT above 0 lowers zipfile's zip64 threshold to that many bytes: every entry size, entry offset
and central-directory position above it is then stored in zip64 form, exactly as for a package over
4 GiB, so a small archive shows how a reader copes with one. 0 keeps the real 4 GiB threshold.
SOURCE is a file whose bytes become the entry ("-" with a NAME ending in "/" makes a folder entry);
METHOD is "deflate" or "store". Files are streamed, so sparse multi-GiB sources work.
"""
import sys
import zipfile


def main(argv):
    if len(argv) < 3 or (len(argv) - 3) % 3:
        sys.exit(__doc__)
    out, limit = argv[1], int(argv[2])
    if limit > 0:
        zipfile.ZIP64_LIMIT = limit
    with zipfile.ZipFile(out, "w", allowZip64=True) as archive:
        for i in range(3, len(argv), 3):
            name, source, method = argv[i], argv[i + 1], argv[i + 2]
            compress = zipfile.ZIP_STORED if method == "store" else zipfile.ZIP_DEFLATED
            if source == "-":
                archive.writestr(zipfile.ZipInfo(name), b"")
            else:
                archive.write(source, arcname=name, compress_type=compress)


if __name__ == "__main__":
    main(sys.argv)
