# Packs fixture members into an ARJ package with the arj program, as a sending installation does.
import os, subprocess, tempfile

def pack_arj(target, members):
    """Writes `members` ((name, bytes) pairs) into the ARJ package `target`, replacing it."""
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if os.path.exists(target): os.remove(target)
    with tempfile.TemporaryDirectory() as d:
        for n, data in members:
            open(os.path.join(d, n), 'wb').write(data)
        subprocess.run(['arj', 'a', '-e', '-y', '-i', target] + [n for n, _ in members], cwd=d,
                       check=True, stdout=subprocess.DEVNULL)
    return target
