"""Prints the UTF-8 of bytes 0x80 to 0xFF read as Windows-1252, as a C++
string literal for text_encoding_test.cpp.

Python's cp1252 codec leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; the
WHATWG Encoding Standard maps them to the C1 controls of the same value, and
so does the program. Run with Debian's /usr/bin/python3.
"""

UNDEFINED = {0x81, 0x8D, 0x8F, 0x90, 0x9D}

text = "".join(chr(b) if b in UNDEFINED else bytes([b]).decode("cp1252")
               for b in range(0x80, 0x100))
data = text.encode("utf-8")
for start in range(0, len(data), 24):
    print('    "' + "".join(f"\\x{c:02X}" for c in data[start:start + 24]) + '"')
