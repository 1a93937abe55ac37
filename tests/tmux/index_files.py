"""Index files read page by page in Python, apart from dorvex's own reader,
for the end-to-end tests of the index writer: the tags of a compound FoxPro
index (.cdx) and of a Clipper index (.ntx), each tag's tree of pages and the
entries each page holds; what XBase::Index (libdbd-xbase-perl) reads from a
tag; which pages two versions of a file differ in, and whether each of them
was one a change of some records needed.

The layouts, as the engines write them:
- CDX: 512-byte nodes; the file starts with the header of the tag directory
  (1024 bytes: its root's offset, the free list's head), a tree whose keys
  are the tag names and whose record numbers are the offsets of the tags'
  own 1024-byte headers (root, key length, options, the order word at 502,
  the key expression at 512). A node: attributes (bit 1 root, bit 2 leaf),
  key count, left and right sibling offsets (-1 for none); a branch holds
  whole keys, each followed by a record number and the child's offset, both
  big-endian; a leaf holds packed (record, shared bytes, trailing bytes)
  entries from byte 24 on and the keys' remaining bytes from its end down.
- NTX: 1024-byte pages; the header at 0: signature, update counter, root,
  free list, item size, key size, decimals, items per page, half a page, the
  key expression. A page: its key count, one more item offset than it holds
  items, and items of (child page, record number, key); the item past the
  last holds only the last child. Keys sit in branch pages too.

A walk notes as faults what the engines never leave: a CDX leaf whose masks
do not match its bit counts or whose free-byte count is wrong, a level of
nodes not linked left to right, a branch key that is not its child's
greatest entry; an NTX page with two item slots at one offset, leaves at
different depths.

Standard library only; XBase::Index is run through tests/interop/read_index.pl.
"""

import os
import re
import struct
import subprocess

READ_INDEX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "interop", "read_index.pl")
CDX_NODE = 512
NTX_PAGE = 1024
NO_PAGE = 0xFFFFFFFF


def word(data, at):
    return struct.unpack_from("<H", data, at)[0]


def long(data, at):
    return struct.unpack_from("<I", data, at)[0]


def big_long(data, at):
    return struct.unpack_from(">I", data, at)[0]


class Page:
    """One page of a tag's tree: its offset, parent (None for the root),
    whether it is a leaf, its entries [(key bytes, record)] in order, its
    children's offsets and (CDX) its sibling links."""

    def __init__(self, offset, parent, leaf):
        self.offset, self.parent, self.leaf = offset, parent, leaf
        self.entries, self.children = [], []
        self.left = self.right = None

    def records(self):
        return {record for _, record in self.entries}


class Tag:
    """One tag: name, expression, header offset, key length, descending,
    unique; pages {offset: Page} of its tree; entries in walk order; faults
    (in words) met while walking."""

    def __init__(self, name, header, expression, key_length):
        self.name, self.header, self.expression, self.key_length = name, header, expression, key_length
        self.descending = self.unique = False
        self.pages, self.entries, self.faults = {}, [], []

    def uses(self, field):
        """Whether the key expression names the field."""
        return re.search(r"\b" + re.escape(field) + r"\b", self.expression, re.IGNORECASE) is not None


class IndexPages:
    """An index file's bytes, read whole: kind ("cdx" or "ntx"), page size,
    the header pages, tags [Tag] and, for a CDX, the tag directory's tree
    (directory, a Tag) and the free list's head."""

    def __init__(self, data, kind, trail_bytes=None):
        self.data, self.kind = data, kind
        self.page_size = CDX_NODE if kind == "cdx" else NTX_PAGE
        self.tags, self.header_pages, self.directory = [], set(), None
        trail_bytes = trail_bytes or {}
        if kind == "cdx":
            self._read_cdx(trail_bytes)
        else:
            self._read_ntx()

    def _page(self, offset, tag):
        if offset % self.page_size or offset + self.page_size > len(self.data):
            tag.faults.append(f"page offset {offset:#x} is not a page of the file")
            return None
        return self.data[offset:offset + self.page_size]

    # ---- CDX ----
    def _read_cdx(self, trail_bytes):
        if len(self.data) < 1024:
            raise ValueError("shorter than a CDX header")
        self.header_pages |= {0, 512}
        self.free_head = long(self.data, 4)
        self.directory = Tag("(directory)", 0, "", word(self.data, 12))
        self._walk_cdx(self.directory, long(self.data, 0), b"\0")
        for name, header in self.directory.entries:
            name = name.rstrip(b"\0 ").decode("latin-1")
            head = self.data[header:header + 1024]
            if len(head) < 1024:
                self.directory.faults.append(f"tag {name}'s header {header:#x} is past the file's end")
                continue
            expression = head[512:].split(b"\0", 1)[0].decode("latin-1")
            tag = Tag(name, header, expression, word(head, 12))
            tag.unique = bool(head[14] & 0x01)
            tag.descending = word(head, 502) != 0
            self.header_pages |= {header, header + 512}
            self._walk_cdx(tag, long(head, 0), trail_bytes.get(name, b" "))
            self.tags.append(tag)

    def _walk_cdx(self, tag, root, trail):
        pending = [(root, None)]
        while pending:
            offset, parent = pending.pop()
            if offset in tag.pages:
                tag.faults.append(f"node {offset:#x} is reached twice")
                continue
            node = self._page(offset, tag)
            if node is None:
                continue
            attributes, count = word(node, 0), word(node, 2)
            page = Page(offset, parent, bool(attributes & 2))
            page.left, page.right = long(node, 4), long(node, 8)
            tag.pages[offset] = page
            if page.leaf:
                page.entries = self._cdx_leaf(node, count, tag.key_length, trail, tag)
            else:
                item = tag.key_length + 8
                if 12 + count * item > CDX_NODE:
                    tag.faults.append(f"node {offset:#x} holds {count} keys, more than fit")
                    continue
                for i in range(count):
                    at = 12 + i * item
                    page.children.append(big_long(node, at + tag.key_length + 4))
                    page.entries.append((node[at:at + tag.key_length], big_long(node, at + tag.key_length)))
                # Visited left to right: the stack takes them last first.
                pending.extend((child, offset) for child in reversed(page.children))
        tag.entries = []
        self._leaves_in_order(tag, root)
        self._check_cdx_tree(tag, root)

    @staticmethod
    def _check_cdx_tree(tag, root):
        """What the engines keep of a tree besides its entries: each level's
        nodes linked left to right (-1 at both ends), each branch key the
        greatest entry under its child."""
        level = [root] if root in tag.pages else []
        while level:
            for i, offset in enumerate(level):
                page = tag.pages[offset]
                left = level[i - 1] if i > 0 else NO_PAGE
                right = level[i + 1] if i + 1 < len(level) else NO_PAGE
                if (page.left, page.right) != (left, right):
                    tag.faults.append(f"node {offset:#x} links to {page.left:#x} and {page.right:#x}, "
                                      f"not {left:#x} and {right:#x}")
            below = []
            for offset in level:
                page = tag.pages[offset]
                for (key, record), child in zip(page.entries if not page.leaf else [], page.children):
                    last = IndexPages._last_entry(tag, child)
                    if last is not None and last != (key, record):
                        tag.faults.append(f"branch {offset:#x}'s key for {child:#x} is not its greatest entry")
                below.extend(child for child in page.children if child in tag.pages)
            level = below

    @staticmethod
    def _last_entry(tag, offset):
        page = tag.pages.get(offset)
        while page is not None and not page.leaf:
            page = tag.pages.get(page.children[-1]) if page.children else None
        return page.entries[-1] if page is not None and page.entries else None

    def _leaves_in_order(self, tag, offset):
        stack = [offset]
        while stack:
            page = tag.pages.get(stack.pop())
            if page is None:
                continue
            if page.leaf:
                tag.entries.extend(page.entries)
            else:
                stack.extend(reversed(page.children))

    @staticmethod
    def _cdx_leaf(node, count, key_length, trail, tag):
        mask, dup_mask, trail_mask = long(node, 14), node[18], node[19]
        record_bits, dup_bits, size = node[20], node[21], node[23]
        if size == 0 or 24 + count * size > CDX_NODE:
            tag.faults.append(f"a leaf of {count} entries of {size} bytes does not fit its node")
            return []
        if (mask, dup_mask, trail_mask) != ((1 << record_bits) - 1, (1 << dup_bits) - 1, (1 << node[22]) - 1) or \
                record_bits + dup_bits + node[22] > 8 * size:
            tag.faults.append("a leaf's masks do not match its bit counts")
        entries, end, previous = [], CDX_NODE, b""
        for i in range(count):
            packed = int.from_bytes(node[24 + i * size:24 + (i + 1) * size], "little")
            record = packed & mask
            shared = (packed >> record_bits) & dup_mask
            trailing = (packed >> (record_bits + dup_bits)) & trail_mask
            stored = key_length - shared - trailing
            if stored < 0 or end - stored < 24 + count * size:
                tag.faults.append("a leaf's keys overrun its entries")
                return entries
            end -= stored
            key = previous[:shared] + node[end:end + stored] + trail * trailing
            entries.append((key, record))
            previous = key
        if word(node, 12) != end - 24 - count * size:
            tag.faults.append(f"a leaf counts {word(node, 12)} bytes free, it has {end - 24 - count * size}")
        return entries

    # ---- NTX ----
    def _read_ntx(self):
        header = self.data[:NTX_PAGE]
        if len(header) < NTX_PAGE:
            raise ValueError("shorter than an NTX header")
        self.header_pages.add(0)
        self.counter = word(header, 2)
        self.free_head = long(header, 8)
        expression = header[22:22 + 256].split(b"\0", 1)[0].decode("latin-1")
        tag = Tag(expression, 0, expression, word(header, 14))
        self.item_size, self.max_items = word(header, 12), word(header, 18)
        tag.unique = header[278] != 0
        tag.descending = header[280] != 0
        self._walk_ntx(tag, long(header, 4))
        depths = set()
        for page in tag.pages.values():
            if page.leaf:
                depth, at = 0, page
                while at.parent is not None:
                    depth, at = depth + 1, tag.pages[at.parent]
                depths.add(depth)
        if len(depths) > 1:
            tag.faults.append(f"leaves at depths {sorted(depths)}: the tree is not balanced")
        self.tags.append(tag)

    def _walk_ntx(self, tag, root):
        # In order: for each item its child's entries, then its own; the
        # child of the item past the last at the end.
        stack = [("page", root, None)]
        while stack:
            what, offset, parent = stack.pop()
            if what == "entry":
                tag.entries.append(offset)
                continue
            if offset in tag.pages:
                tag.faults.append(f"page {offset:#x} is reached twice")
                continue
            data = self._page(offset, tag)
            if data is None:
                continue
            count = word(data, 0)
            if count > self.max_items:
                tag.faults.append(f"page {offset:#x} holds {count} items, more than {self.max_items}")
                continue
            items = []
            slots = [word(data, 2 + 2 * i) for i in range(self.max_items + 1)]
            if len(set(slots)) != len(slots):
                tag.faults.append(f"page {offset:#x}: two item slots share an offset")
            for i in range(count + 1):
                at = word(data, 2 + 2 * i)
                if at + self.item_size > NTX_PAGE:
                    tag.faults.append(f"page {offset:#x}: an item's offset is outside the page")
                    break
                items.append((long(data, at), long(data, at + 4), data[at + 8:at + 8 + tag.key_length]))
            page = Page(offset, parent, all(child == 0 for child, _, _ in items))
            page.entries = [(key, record) for _, record, key in items[:count]]
            page.children = [child for child, _, _ in items if child]
            tag.pages[offset] = page
            plan = []
            for i, (child, record, key) in enumerate(items):
                if child:
                    plan.append(("page", child, offset))
                if i < count:
                    plan.append(("entry", (key, record), None))
            stack.extend(reversed(plan))


def read_index(path, trail_bytes=None):
    with open(path, "rb") as file:
        data = file.read()
    kind = "cdx" if path.lower().endswith(".cdx") else "ntx"
    return IndexPages(data, kind, trail_bytes)


def changed_pages(before, after, page_size):
    """Offsets of the pages whose bytes differ, and of the pages after holds
    past before's end."""
    pages = []
    for offset in range(0, max(len(before), len(after)), page_size):
        if before[offset:offset + page_size] != after[offset:offset + page_size]:
            pages.append(offset)
    return pages


def touched_pages(before, after, moved):
    """Each page that differs between two IndexPages of one file, with what
    it is, and the pages among them that the change did not need. moved:
    {tag name: records whose entries left, entered or changed key in that
    tag}. A page was needed when it is a header, grown past the old end,
    in one tree only (split off, a new root, freed, taken from the free
    list), holds (before or after) an entry of a moved record or of a record
    that changed pages, lies above such a page, or is the sibling of such a
    page with only its sibling links changed. Returns ([(offset, what)],
    [(offset, what)] not needed)."""
    touched, not_needed = [], []
    trees = [(before.directory, after.directory)] if before.directory else []
    trees += list(zip(before.tags, after.tags))
    needed = {}
    for old, new in trees:
        records = moved.get(old.name, set())
        place = {}
        for tree in (old, new):
            for page in tree.pages.values():
                if page.leaf or before.kind == "ntx":
                    for record in page.records():
                        place.setdefault(record, set()).add(page.offset)
        wandered = {record for record, pages in place.items() if len(pages) > 1}
        for tree in (old, new):
            for page in tree.pages.values():
                if page.records() & (records | wandered) or (page.offset in old.pages) != (page.offset in new.pages):
                    at = page
                    while at is not None:
                        needed.setdefault(at.offset, f"{'leaf' if at.leaf else 'branch'} of {old.name}")
                        at = tree.pages.get(at.parent) if at.parent is not None else None
        links = {}
        for tree in (old, new):
            for offset in list(needed):
                page = tree.pages.get(offset)
                if page and before.kind == "cdx":
                    for sibling in (page.left, page.right):
                        if sibling not in (None, NO_PAGE) and sibling not in needed:
                            links[sibling] = f"sibling of {old.name}"
        for offset, what in links.items():
            if before.data[offset + 4:offset + 12] != after.data[offset + 4:offset + 12] and \
                    before.data[offset:offset + 4] + before.data[offset + 12:offset + CDX_NODE] == \
                    after.data[offset:offset + 4] + after.data[offset + 12:offset + CDX_NODE]:
                needed[offset] = what + " (links only)"
    for offset in changed_pages(before.data, after.data, before.page_size):
        if offset in before.header_pages or offset in after.header_pages:
            what = "header"
        elif offset >= len(before.data):
            what = "grown " + needed.get(offset, "page")
        else:
            what = needed.get(offset)
        touched.append((offset, what or "page no change needed"))
        if what is None:
            not_needed.append((offset, describe(before, offset)))
    return touched, not_needed


def describe(index, offset):
    """What page offset is in index: which tag's leaf or branch, or none."""
    for tag in ([index.directory] if index.directory else []) + index.tags:
        page = tag.pages.get(offset)
        if page:
            return f"{'leaf' if page.leaf else 'branch'} of {tag.name} (records {sorted(page.records())[:6]}...)"
    return "in no tag's tree"


def xbase_entries(path, tag=None):
    """[(key bytes, record)] of one tag as XBase::Index reads it, in its
    order (for a CDX, the trailing filler dropped, zeros where it was)."""
    command = ["perl", READ_INDEX, path] + ([tag] if tag else [])
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, f"XBase::Index on {path} {tag or ''}: {result.stderr}"
    entries = []
    for line in result.stdout.splitlines():
        record, _, key = line.partition(" ")
        entries.append((bytes.fromhex(key), int(record)))
    return entries


def xbase_missing():
    """Why XBase::Index cannot be run, or None."""
    found = subprocess.run(["perl", "-MXBase::Index", "-e", "1"], capture_output=True).returncode == 0
    return None if found else "XBase::Index (libdbd-xbase-perl) is not installed"


def character_key(key):
    """A character key as XBase::Index's compact keys are compared: zero
    bytes (XBase::Index's filler) read as blanks, trailing blanks dropped."""
    return key.replace(b"\0", b" ").rstrip(b" ")
