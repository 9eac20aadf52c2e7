"""The main job on the embedded default, headless: runs TARGET.EXE in DOSBox
with lines fed from a file, then prints TARGET's key log and what INSPECT
reports of the memory chain and the screen."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import dosbox  # noqa: E402


def main():
    drive = dosbox.scratch_drive(dosbox.dos_program("TARGET.EXE"), dosbox.dos_program("INSPECT.EXE"))
    (drive / "INPUT.TXT").write_bytes(b"hello from the sample\r\nPAL\r\nMOVE\r\nEXIT\r\n")
    dosbox.run(["TARGET L TARGET.LOG <INPUT.TXT", "INSPECT MCB MCB.TXT SCREEN SCREEN.TXT"], drive, timeout=60)
    print("TARGET.LOG")
    print((drive / "TARGET.LOG").read_text().rstrip())
    print("\nINSPECT MCB")
    print((drive / "MCB.TXT").read_text().rstrip())
    head, *rows = (drive / "SCREEN.TXT").read_text().splitlines()
    print("\nINSPECT SCREEN " + head)
    for row in rows:
        print("".join(chr(int(cell, 16) & 0xFF) if 32 <= int(cell, 16) & 0xFF < 127 else " " for cell in row.split()).rstrip())


if __name__ == "__main__":
    main()
