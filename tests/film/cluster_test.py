"""vesko-film --chunks with the real engines, started by the test on this machine: GNU
parallel over two ssh host names on a loopback sshd, and a one-node Slurm cluster
(munged, slurmctld, slurmd in a temporary folder) running the planned job array and its
join. Each test skips, saying why, where its engine cannot be started here (it needs
root, and the packages setup.sh installs); scripts/cluster_check.sh runs both by
hand."""
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

import support

FRAMES = 36
LOOK = ["--set", "grain-iso=3200", "--set", "camera-shake-amount=1", "--quiet"]
LOSSLESS = ["--codec", "ffv1", "--pix-fmt", "bgr0"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def missing(*programs):
    """Why the test cannot run here, or None."""
    if os.geteuid() != 0:
        return "needs root (the daemons run as root in a temporary folder)"
    absent = [p for p in programs if shutil.which(p) is None]
    return f"not installed: {', '.join(absent)} (scripts/setup.sh installs them)" if absent \
        else None


class Daemons:
    """Daemons started by a test, stopped by their process ids, each in turn."""

    def __init__(self, folder):
        self.folder, self.procs = folder, []

    def start(self, name, command):
        log = open(os.path.join(self.folder, name + ".log"), "w")
        self.procs.append(subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=subprocess.STDOUT))
        log.close()

    def log(self, name):
        with open(os.path.join(self.folder, name + ".log")) as f:
            return f.read()

    def stop(self):
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


def wait_for(check, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.2)
    return False


class Engines(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A folder every user may enter (the daemons read what is in it).
        cls.tmp = tempfile.TemporaryDirectory(prefix="vesko-cluster-")
        os.chmod(cls.tmp.name, 0o755)
        cls.clip = os.path.join(cls.tmp.name, "clip.mp4")
        support.make_clip(cls.clip, frames=FRAMES)
        one = os.path.join(cls.tmp.name, "one.mkv")
        result = support.film(cls.clip, one, *LOOK, *LOSSLESS)
        assert result.returncode == 0, result.stderr
        cls.one = support.decode(one)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.tmp.name)
        os.chmod(self.work, 0o755)
        self.daemons = Daemons(self.work)
        self.addCleanup(self.daemons.stop)

    def test_gnu_parallel_over_ssh_to_two_host_names(self):
        reason = missing("sshd", "ssh", "ssh-keygen", "parallel")
        if reason:
            self.skipTest(reason)
        port = free_port()
        keys = {name: os.path.join(self.work, name) for name in ("host", "user")}
        for path in keys.values():
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path],
                           check=True)
        shutil.copyfile(keys["user"] + ".pub", os.path.join(self.work, "authorized_keys"))
        sshd_config = os.path.join(self.work, "sshd_config")
        with open(sshd_config, "w") as f:
            f.write(f"ListenAddress 127.0.0.1\nPort {port}\nHostKey {keys['host']}\n"
                    f"AuthorizedKeysFile {self.work}/authorized_keys\n"
                    "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                    "UsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\n"
                    f"PidFile {self.work}/sshd.pid\n")
        os.makedirs("/run/sshd", exist_ok=True)  # sshd's privilege separation folder
        self.daemons.start("sshd", [shutil.which("sshd"), "-D", "-e", "-f", sshd_config])
        ssh_config = os.path.join(self.work, "ssh_config")
        with open(ssh_config, "w") as f:
            f.write(f"Host render-a render-b\n  HostName 127.0.0.1\n  Port {port}\n"
                    f"  IdentityFile {keys['user']}\n  IdentitiesOnly yes\n"
                    "  UserKnownHostsFile /dev/null\n  StrictHostKeyChecking no\n"
                    "  BatchMode yes\n  LogLevel ERROR\n")
        ssh = ["ssh", "-F", ssh_config]
        if not wait_for(lambda: subprocess.run(ssh + ["render-a", "true"],
                                               capture_output=True).returncode == 0, 20):
            self.skipTest(f"the loopback sshd did not start: {self.daemons.log('sshd')}")
        # The filter as each chunk runs it: it notes the host GNU parallel ran it on.
        hosts, wrapper = os.path.join(self.work, "hosts.log"), os.path.join(self.work, "gpu")
        with open(wrapper, "w") as f:
            f.write(f'#!/bin/sh\n[ "$1" = --settings ] || echo "$PARALLEL_SSHLOGIN" >> {hosts}\n'
                    f'exec {support.FILTER} "$@"\n')
        os.chmod(wrapper, 0o755)
        output = os.path.join(self.work, "out.mkv")
        result = support.film(self.clip, output, "--chunks", "4", "--jobs", "1",
                              "--hosts", "render-a,render-b", "--work-dir", self.work,
                              *LOOK, *LOSSLESS, timeout=300,
                              env={"PARALLEL_SSH": " ".join(ssh), "VESKO_GPU": wrapper})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(support.decode(output), self.one)
        with open(hosts) as f:
            self.assertEqual(sorted(f.read().split()),
                             ["render-a", "render-a", "render-b", "render-b"])

    def test_a_slurm_job_array_renders_the_chunks_and_joins_them(self):
        reason = missing("munged", "slurmctld", "slurmd", "sbatch", "squeue")
        if reason:
            self.skipTest(reason)
        conf = self.start_slurm()
        env = dict(os.environ, SLURM_CONF=conf, VESKO_GPU=support.FILTER)
        output = os.path.join(self.work, "out.mp4")
        command = [self.clip, output, "--chunks", "3", "--work-dir", self.work,
                   "--look", "clean-grade", "--quiet"]
        plan = support.film(*command, "--plan", env={"SLURM_CONF": conf})
        self.assertEqual(plan.returncode, 0, plan.stderr)
        submit = next(line for line in plan.stdout.splitlines() if line.startswith("on Slurm"))
        run = subprocess.run(submit.split(": ", 1)[1], shell=True, capture_output=True,
                             text=True, env=env, cwd=self.work)
        self.assertEqual(run.returncode, 0, run.stderr)
        finished = wait_for(lambda: os.path.exists(output) or not subprocess.run(
            ["squeue", "-h"], capture_output=True, text=True, env=env).stdout.strip(), 240)
        self.assertTrue(finished, "the Slurm jobs did not end within 4 minutes")
        logs = os.path.join(self.work, "out.chunks")
        self.assertTrue(os.path.exists(output), "".join(
            open(os.path.join(logs, name)).read() for name in sorted(os.listdir(logs))
            if name.startswith("slurm-")) if os.path.isdir(logs) else "no chunk folder")
        one = os.path.join(self.work, "one.mp4")
        result = support.film(self.clip, one, "--look", "clean-grade", "--quiet")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(support.packet_times(output), support.packet_times(one))
        self.assertEqual(support.packet_times(output, "a"), support.packet_times(one, "a"))

    def start_slurm(self):
        """A one-node cluster in the test's folder; returns its slurm.conf."""
        key = os.path.join(self.work, "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o400)
        sock = os.path.join(self.work, "munge.sock")
        self.daemons.start("munged", ["munged", "-F", "-f", f"--key-file={key}",
                                      f"--socket={sock}", f"--pid-file={self.work}/munged.pid",
                                      f"--seed-file={self.work}/munged.seed",
                                      f"--log-file={self.work}/munged.file.log"])
        for folder in ("state", "spool"):
            os.mkdir(os.path.join(self.work, folder))
        conf = os.path.join(self.work, "slurm.conf")
        with open(conf, "w") as f:
            f.write(f"""ClusterName=vesko
SlurmctldHost=localhost(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket={sock}
CredType=cred/munge
StateSaveLocation={self.work}/state
SlurmdSpoolDir={self.work}/spool
SlurmctldPidFile={self.work}/slurmctld.pid
SlurmdPidFile={self.work}/slurmd.pid
SlurmctldPort={free_port()}
SlurmdPort={free_port()}
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
NodeName=render1 NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=debug Nodes=ALL Default=YES MaxTime=INFINITE State=UP
""")
        if not wait_for(lambda: os.path.exists(sock), 10):
            self.skipTest(f"munged did not start: {self.daemons.log('munged')}")
        self.daemons.start("slurmctld", ["slurmctld", "-D", "-i", "-f", conf])
        self.daemons.start("slurmd", ["slurmd", "-D", "-N", "render1", "-f", conf])
        env = dict(os.environ, SLURM_CONF=conf)
        if not wait_for(lambda: subprocess.run(
                ["sinfo", "-h", "-o", "%T"], capture_output=True, text=True,
                env=env).stdout.strip() == "idle", 30):
            self.skipTest("the one-node Slurm cluster did not start: "
                          + (self.daemons.log("slurmctld") + self.daemons.log("slurmd"))[-300:])
        return conf


if __name__ == "__main__":
    unittest.main()
