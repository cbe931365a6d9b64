import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * A small Java installer for the sample installation set. The launcher starts
 * it as "SampleInstaller -q DEST"; it copies the payload packed into its own
 * archive into DEST and prints each file it installs.
 */
public class SampleInstaller {
    private static final String[] PAYLOAD = {"readme.txt", "bin/hello.sh", "lib/greeting.properties"};

    public static void main(String[] args) throws IOException {
        String destination = null;
        for (int i = 0; i + 1 < args.length; i++) {
            if (args[i].equals("-q")) destination = args[i + 1];
        }
        if (destination == null) {
            System.err.println("usage: SampleInstaller -q DESTINATION");
            System.exit(2);
        }
        System.out.println("Sample installer on Java " + System.getProperty("java.version")
                + ", installing into " + destination);
        for (String name : PAYLOAD) {
            File target = new File(destination, name);
            target.getParentFile().mkdirs();
            try (InputStream in = SampleInstaller.class.getResourceAsStream("/payload/" + name);
                 OutputStream out = new FileOutputStream(target)) {
                if (in == null) throw new IOException("payload entry missing: " + name);
                byte[] buffer = new byte[8192];
                for (int read; (read = in.read(buffer)) > 0; ) out.write(buffer, 0, read);
            }
            System.out.println("  installed " + target.getPath());
        }
        System.out.println("Sample installation complete.");
    }
}
