"""PNG reading and writing (8-bit RGB and RGBA, not interlaced) and the
road's contact sheet: the screenshots in a grid, each reduced and captioned
under it in a small bitmap font. Standard library only."""
import os
import struct
import sys
import zlib

# 5x7 glyphs, each row 5 bits (most significant first); lower case is drawn
# as upper case and a character without a glyph as a blank.
GLYPHS = {
    "A": "0e1111111f1111", "B": "1e11111e11111e", "C": "0e11101010110e", "D": "1e11111111111e",
    "E": "1f10101e10101f", "F": "1f10101e101010", "G": "0e11101711110f", "H": "1111111f111111",
    "I": "0e04040404040e", "J": "07020202021209", "K": "11121418141211", "L": "1010101010101f",
    "M": "111b1515111111", "N": "11111915131111", "O": "0e11111111110e", "P": "1e11111e101010",
    "Q": "0e111111151209", "R": "1e11111e141211", "S": "0f10100e01011e", "T": "1f040404040404",
    "U": "1111111111110e", "V": "11111111110a04", "W": "11111115151b11", "X": "11110a040a1111",
    "Y": "11110a04040404", "Z": "1f01020408101f", "0": "0e11131519110e", "1": "040c040404040e",
    "2": "0e11010204081f", "3": "1f02040201110e", "4": "02060a121f0202", "5": "1f101e0101110e",
    "6": "0608101e11110e", "7": "1f010204080808", "8": "0e11110e11110e", "9": "0e11110f01020c",
    ":": "000c0c000c0c00", "-": "0000001f000000", ".": "00000000000c0c", "/": "01010204081010",
    "(": "02040808080402", ")": "08040202020408", ",": "000000000c0408", "'": "0c040800000000",
    " ": "00000000000000", ">": "08040201020408", "_": "0000000000001f",
}


def glyph_rows(ch):
    code = GLYPHS.get(ch.upper(), GLYPHS[" "]).replace(" ", "")
    return [int(code[i:i + 2], 16) for i in range(0, 14, 2)]


def read_png(path):
    """(width, height, RGBA bytes, rows top first)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG file" % path)
    pos, idat, header = 8, b"", None
    try:
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                idat += body
            pos += 12 + length
    except struct.error:
        header = header if idat else None
    if header is None:
        raise ValueError("%s is cut short (no image in it)" % path)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: only 8-bit RGB or RGBA PNG files, not interlaced" % path)
    channels = 4 if colour == 6 else 3
    stride = width * channels
    try:
        raw = zlib.decompressobj().decompress(idat)
    except zlib.error:
        raw = b""
    if len(raw) < height * (stride + 1):
        # A file still being written, or written by half.
        raise ValueError("%s is cut short (%d of its %d image bytes)" % (path, len(raw), height * (stride + 1)))
    out = bytearray()
    previous = bytes(stride)
    masks = _byte_masks(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = _unfiltered(kind, raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)], previous, channels, masks)
        previous = line
        if channels == 3:
            pixels = bytearray(b"\xff" * (width * 4))
            for c in range(3):
                pixels[c::4] = line[c::3]
            out += pixels
        else:
            out += line
    return width, height, bytes(out)


def _byte_masks(n):
    """The masks of the low seven bits and of the top bit of n bytes, as
    numbers: a row's bytes are added in one step through them."""
    return int.from_bytes(b"\x7f" * n, "little"), int.from_bytes(b"\x80" * n, "little")


def _unfiltered(kind, line, previous, channels, masks):
    """A row's bytes with its filter (the PNG filter types 0 to 4) undone;
    `previous` is the row above, undone already. A row of another type is
    kept as it is."""
    if kind == 2:
        # Each byte plus the one above, modulo 256: the low seven bits of
        # every byte are added at once (their carries stay in the byte's top
        # bit) and the top bits are added without carry.
        low, high = masks
        a, b = int.from_bytes(line, "little"), int.from_bytes(previous, "little")
        return (((a & low) + (b & low)) ^ ((a ^ b) & high)).to_bytes(len(line), "little")
    if kind == 1:
        return _sub_undone(line, channels, masks)
    if kind not in (3, 4):
        return bytes(line)
    out = bytearray(line)
    n = len(out)
    if kind == 3:
        for i in range(min(channels, n)):
            out[i] = (out[i] + (previous[i] >> 1)) & 255
        for i in range(channels, n):
            out[i] = (out[i] + ((out[i - channels] + previous[i]) >> 1)) & 255
    else:
        # Paeth: the left, upper or upper-left byte, whichever is nearest to
        # left + upper - upper-left; the first pixel has neither a left nor an
        # upper-left byte (both 0), so its predictor is the upper one.
        for i in range(min(channels, n)):
            out[i] = (out[i] + previous[i]) & 255
        for i in range(channels, n):
            a, b, c = out[i - channels], previous[i], previous[i - channels]
            pa, pb = b - c, a - c
            pc = pa + pb
            if pa < 0:
                pa = -pa
            if pb < 0:
                pb = -pb
            if pc < 0:
                pc = -pc
            out[i] = (out[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    return bytes(out)


def _sub_undone(line, channels, masks):
    """A row of the left-neighbour filter undone: each byte is the running sum
    (modulo 256) of the bytes `channels` apart up to it. Summed by doubling,
    the whole row a number: after the step of distance d every byte holds the
    sum of its last 2d lane neighbours, so ten steps undo a 640-pixel row
    (one byte at a time, the player's screenshots took a second each)."""
    low, high = masks
    n = len(line)
    everything = (1 << (8 * n)) - 1
    total = int.from_bytes(line, "little")
    distance = channels
    while distance < n:
        shifted = (total << (8 * distance)) & everything
        total = ((total & low) + (shifted & low)) ^ ((total ^ shifted) & high)
        distance *= 2
    return total.to_bytes(n, "little")


def write_png(path, width, height, rgba):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    stride = width * 4
    raw = b"".join(b"\x00" + rgba[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def read_png_once(path, decoded):
    """read_png, kept in `decoded` (a dict; None keeps nothing) by the
    file's path, size and time: a shot the road checks and then puts on the
    contact sheet is decoded once, and one written again is read again."""
    if decoded is None:
        return read_png(path)
    st = os.stat(path)
    key = (os.path.abspath(path), st.st_mtime_ns, st.st_size)
    if key not in decoded:
        decoded[key] = read_png(path)
    return decoded[key]


def pixel(image, x, y_from_bottom):
    """The RGB of a pixel, y counted from the bottom as the GL frame is."""
    width, height, rgba = image
    i = ((height - 1 - y_from_bottom) * width + x) * 4
    return tuple(rgba[i:i + 3])


def contact_sheet(path, shots, columns=4, scale=4, caption_lines=2, decoded=None):
    """shots: [(png path or None, [caption lines])]; a missing shot is a
    grey cell. Each cell is the shot reduced by `scale`, captions below.
    decoded: the shots already decoded (read_png_once)."""
    images = []
    for shot, caption in shots:
        image = None
        if shot:
            try:
                image = read_png_once(shot, decoded)
            except (OSError, ValueError) as e:
                # Another run writing the same folder, or a player that ended
                # while it wrote the shot: the cell stays grey and says so.
                print("road: the contact sheet leaves %s grey: %s" % (shot, getattr(e, "strerror", None) or e),
                      file=sys.stderr)
        images.append((image, caption))
    cell_w = max((img[0] for img, _ in images if img), default=640) // scale
    cell_h = max((img[1] for img, _ in images if img), default=960) // scale
    text_h = caption_lines * 10 + 6
    pad = 8
    rows = (len(images) + columns - 1) // columns
    width = columns * (cell_w + pad) + pad
    height = rows * (cell_h + text_h + pad) + pad
    sheet = bytearray(b"\x20\x20\x28\xff" * (width * height))

    def put(x, y, rgb):
        if 0 <= x < width and 0 <= y < height:
            i = (y * width + x) * 4
            sheet[i:i + 3] = bytes(rgb)

    for n, (img, caption) in enumerate(images):
        ox = pad + (n % columns) * (cell_w + pad)
        oy = pad + (n // columns) * (cell_h + text_h + pad)
        if img is not None and img[0] >= cell_w * scale and img[1] >= cell_h * scale:
            reduce_into(sheet, width, ox, oy, img, cell_w, cell_h, scale)
        else:
            for y in range(cell_h):
                for x in range(cell_w):
                    if img is None:
                        put(ox + x, oy + y, (90, 90, 90))
                        continue
                    iw, ih, rgba = img
                    # The average of the scale x scale block.
                    r = g = b = 0
                    for dy in range(scale):
                        base = ((y * scale + dy) * iw + x * scale) * 4
                        for dx in range(scale):
                            r += rgba[base + dx * 4]
                            g += rgba[base + dx * 4 + 1]
                            b += rgba[base + dx * 4 + 2]
                    count = scale * scale
                    put(ox + x, oy + y, (r // count, g // count, b // count))
        for line_no, text in enumerate(caption[:caption_lines]):
            ty = oy + cell_h + 4 + line_no * 10
            for c, ch in enumerate(text[: cell_w // 6]):
                for row, bits in enumerate(glyph_rows(ch)):
                    for col in range(5):
                        if bits & (0x10 >> col):
                            put(ox + c * 6 + col, ty + row, (235, 235, 235))
    write_png(path, width, height, bytes(sheet))


def reduce_into(sheet, width, ox, oy, img, cell_w, cell_h, scale):
    """The image's top left cell_w x cell_h blocks of scale x scale pixels,
    each the average of its block (rounded down), put into the sheet's RGB at
    ox, oy; the sheet's alpha is kept."""
    count = scale * scale
    if count & (count - 1) == 0 and count <= 256:
        reduce_rows_as_numbers(sheet, width, ox, oy, img, cell_w, cell_h, scale)
        return
    iw, _, rgba = img
    span = cell_w * scale * 4
    # Row by row, each colour's block sums taken over whole rows at once.
    for y in range(cell_h):
        rows = [rgba[((y * scale + dy) * iw) * 4:((y * scale + dy) * iw) * 4 + span] for dy in range(scale)]
        at = ((oy + y) * width + ox) * 4
        cell_row = sheet[at:at + cell_w * 4]
        for c in range(3):
            columns = list(map(sum, zip(*(row[c::4] for row in rows))))
            blocks = map(sum, zip(*(columns[k::scale] for k in range(scale))))
            cell_row[c::4] = bytes(total // count for total in blocks)
        sheet[at:at + cell_w * 4] = cell_row


def reduce_rows_as_numbers(sheet, width, ox, oy, img, cell_w, cell_h, scale):
    """reduce_into for a block of a power of two pixels (at most 256): each
    source row becomes one number with a 16-bit lane a byte, so a block row's
    sums are additions of whole rows and of the row shifted by a pixel, and
    the average a shift, never a loop over pixels."""
    iw, _, rgba = img
    span = cell_w * scale * 4
    shift = (scale * scale).bit_length() - 1
    wide = bytearray(span * 2)
    low_bytes = int.from_bytes(b"\xff\x00" * span, "little")
    for y in range(cell_h):
        rows = 0
        for dy in range(scale):
            start = (y * scale + dy) * iw * 4
            wide[0::2] = rgba[start:start + span]
            rows += int.from_bytes(wide, "little")
        # Each lane gains the same channel of the next scale - 1 pixels
        # (64 bits a pixel); no lane overflows (256 x 255 < 65536).
        blocks = rows
        for k in range(1, scale):
            blocks += rows >> (64 * k)
        lanes = (((blocks >> shift) & low_bytes).to_bytes(span * 2, "little"))[0::2]
        at = ((oy + y) * width + ox) * 4
        cell_row = sheet[at:at + cell_w * 4]
        for c in range(3):
            cell_row[c::4] = lanes[c::4 * scale]
        sheet[at:at + cell_w * 4] = cell_row
